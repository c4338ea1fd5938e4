#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runbooks/runbook_arena.hpp"
#include "runbooks/runbook_entities.hpp"
#include "runbooks/runbook_record.hpp"

namespace tessak {

// A runbook with the lower-cased texts and the sort key that search and ranking compare, worked
// out once so that a runbook kept between calls is not lower-cased again on every search. All
// its texts sit in one block of an arena; the body is kept lower-cased only, with what restores
// its case, since only the few runbooks that a search answers need it as written.
class PreparedRunbook {
 public:
  // A copy of the record in the arena. `path` is the file's path as the system spells it,
  // when the id had to mend invalid text.
  static std::shared_ptr<const PreparedRunbook> make(RunbookArena& arena, const RunbookRecord& record,
                                                     std::string_view path = {});
  // The same runbook in another arena; its entities are worked out again there on first use.
  std::shared_ptr<const PreparedRunbook> copy_into(RunbookArena& arena) const;

  PreparedRunbook(const PreparedRunbook&) = delete;
  PreparedRunbook& operator=(const PreparedRunbook&) = delete;
  ~PreparedRunbook() = default;

  std::string_view id() const { return id_; }
  std::string_view path() const { return path_; }
  std::string_view rel_path() const { return rel_path_; }
  std::string_view title() const { return title_; }
  std::optional<std::string_view> date() const;
  std::span<const std::string_view> tags() const { return tags_; }
  // Rebuilt on each call.
  std::string body() const;
  // The record as the walk yields it, copied out.
  RunbookRecord record() const;

  std::string_view lowered_title() const { return lowered_title_; }
  // The tags joined by single spaces.
  std::string_view lowered_tags() const { return lowered_tags_; }
  std::string_view lowered_body() const { return lowered_body_; }
  // Each tag lower-cased, in order.
  std::span<const std::string_view> lowered_tag_list() const { return lowered_tag_list_; }
  std::int64_t date_key() const { return date_key_; }

  // Extracted on first use only: most runbooks are searched far more often than related.
  const std::vector<RunbookEntity>& entities() const;
  // The entities as "{kind}\0{value}", index for index.
  const std::vector<std::string>& entity_keys() const;

  // About what the runbook holds in memory, for keeping a store of them bounded.
  std::size_t memory_bytes() const;

 private:
  struct Texts;
  PreparedRunbook() = default;
  static std::shared_ptr<const PreparedRunbook> place(RunbookArena& arena, const Texts& texts);

  std::string_view id_;
  std::string_view path_;
  std::string_view rel_path_;
  std::string_view title_;
  std::optional<std::string_view> date_;
  std::span<const std::string_view> tags_;
  std::string_view lowered_title_;
  std::string_view lowered_tags_;
  std::span<const std::string_view> lowered_tag_list_;
  std::string_view lowered_body_;
  // The body as written when its lower-cased form differs in length, else empty.
  std::string_view whole_body_;
  bool body_is_whole_ = false;
  std::string_view case_patches_;
  std::int64_t date_key_ = 0;
  std::size_t block_bytes_ = 0;
  mutable std::once_flag entities_once_;
  mutable std::vector<RunbookEntity> entities_;
  mutable std::vector<std::string> entity_keys_;
};

using PreparedRunbooks = std::vector<std::shared_ptr<const PreparedRunbook>>;

// The records prepared in their order (on several threads).
PreparedRunbooks prepare_runbooks(const std::vector<RunbookRecord>& records);

std::string entity_key(const RunbookEntity& entity);

}  // namespace tessak
