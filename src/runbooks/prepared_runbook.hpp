#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runbooks/runbook_entities.hpp"
#include "runbooks/runbook_record.hpp"

namespace tessak {

// A runbook with the lower-cased texts and the sort key that search and ranking compare, worked
// out once so that a runbook kept between calls is not lower-cased again on every search.
class PreparedRunbook {
 public:
  explicit PreparedRunbook(RunbookRecord record);
  PreparedRunbook(const PreparedRunbook&) = delete;
  PreparedRunbook& operator=(const PreparedRunbook&) = delete;

  const RunbookRecord& record() const { return record_; }
  const std::string& lowered_title() const { return lowered_title_; }
  // The tags joined by single spaces.
  const std::string& lowered_tags() const { return lowered_tags_; }
  const std::string& lowered_body() const { return lowered_body_; }
  std::int64_t date_key() const { return date_key_; }

  // Each tag lower-cased, in order.
  const std::vector<std::string>& lowered_tag_list() const { return lowered_tag_list_; }

  // Extracted on first use only: most runbooks are searched far more often than related.
  const std::vector<RunbookEntity>& entities() const;
  // The entities as "{kind}\0{value}", index for index.
  const std::vector<std::string>& entity_keys() const;

  // About what the runbook holds in memory, for keeping a store of them bounded.
  std::size_t memory_bytes() const;

 private:
  RunbookRecord record_;
  std::string lowered_title_;
  std::string lowered_tags_;
  std::string lowered_body_;
  std::vector<std::string> lowered_tag_list_;
  std::int64_t date_key_ = 0;
  mutable std::once_flag entities_once_;
  mutable std::vector<RunbookEntity> entities_;
  mutable std::vector<std::string> entity_keys_;
};

using PreparedRunbooks = std::vector<std::shared_ptr<const PreparedRunbook>>;

// The records prepared in their order (on several threads).
PreparedRunbooks prepare_runbooks(std::vector<RunbookRecord> records);

std::string entity_key(const RunbookEntity& entity);

}  // namespace tessak
