/*
 * Builds PreparedRunbook objects in one arena block each. make lower-cases a record's title, tags
 * and body, works out the body's case patches, and gathers every text as views in a Texts;
 * copy_into fills a Texts from an existing block. place then copies these texts behind the object,
 * with the two tag lists first and all text bytes after them. The returned shared_ptr shares its
 * chunk's ownership, and the chunk destroys the objects it adopted. Entities are extracted lazily
 * under a once flag, and prepare_runbooks prepares many records on several threads into one arena.
 */
#include "runbooks/prepared_runbook.hpp"

#include <cstring>
#include <new>

#include "common/parallel.hpp"
#include "common/unicode_case.hpp"
#include "runbooks/case_patches.hpp"
#include "runbooks/runbook_search.hpp"

namespace tessak {

// What goes into a runbook's block, wherever it comes from.
struct PreparedRunbook::Texts {
  // These are views only: they point at the caller's strings or at another runbook's block, which
  // must stay alive until place returns.
  std::string_view id;
  std::string_view path;
  std::string_view rel_path;
  std::string_view title;
  std::optional<std::string_view> date;
  std::vector<std::string_view> tags;
  std::string_view lowered_title;
  std::string_view lowered_tags;
  std::vector<std::string_view> lowered_tag_list;
  std::string_view lowered_body;
  std::string_view whole_body;
  // True when whole_body holds the body as written; otherwise case_patches restores it from
  // lowered_body.
  bool body_is_whole = false;
  std::string_view case_patches;
  std::int64_t date_key = 0;
};

namespace {

// A space goes in only once something has been written, so empty tags at the start add none.
std::string joined_tags(const std::vector<std::string>& tags) {
  std::string joined;
  for (const auto& tag : tags) {
    if (!joined.empty()) joined += ' ';
    joined += tag;
  }
  return joined;
}

// Lays texts one after another from a cursor in the block.
class BlockWriter {
 public:
  explicit BlockWriter(std::byte* at) : at_(reinterpret_cast<char*>(at)) {}
  std::string_view copy(std::string_view text) {
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) std::memcpy(at_, text.data(), text.size());
    // The returned view points into the block and lives as long as its chunk.
    const std::string_view placed(at_, text.size());
    at_ += text.size();
    return placed;
  }

 private:
  char* at_;
};

}  // namespace

std::shared_ptr<const PreparedRunbook> PreparedRunbook::make(RunbookArena& arena, const RunbookRecord& record,
                                                             std::string_view path) {
  // These locals back the views put into texts below, so they must stay alive until place has
  // copied them.
  const auto lowered_title = unicode_lower(record.title);
  const auto lowered_tags = unicode_lower(joined_tags(record.tags));
  std::vector<std::string> lowered_tag_list;
  lowered_tag_list.reserve(record.tags.size());
  for (const auto& tag : record.tags) lowered_tag_list.push_back(unicode_lower(tag));
  const auto lowered_body = unicode_lower(record.body);
  const auto patches = case_patches(record.body, lowered_body);

  Texts texts;
  texts.id = record.id;
  // An empty path means the id serves as the path; place then stores it once and lets path_ share
  // id_'s bytes.
  texts.path = path.empty() ? std::string_view(record.id) : path;
  texts.rel_path = record.rel_path;
  texts.title = record.title;
  if (record.date) texts.date = *record.date;
  texts.tags.assign(record.tags.begin(), record.tags.end());
  texts.lowered_title = lowered_title;
  texts.lowered_tags = lowered_tags;
  texts.lowered_tag_list.assign(lowered_tag_list.begin(), lowered_tag_list.end());
  texts.lowered_body = lowered_body;
  // When case_patches yields nothing, the body is kept as written. Otherwise only the patches are
  // kept, and body() rebuilds the body from them and lowered_body.
  texts.body_is_whole = !patches;
  if (patches) texts.case_patches = *patches;
  else texts.whole_body = record.body;
  texts.date_key = parse_sort_timestamp(record.date);
  return place(arena, texts);
}

std::shared_ptr<const PreparedRunbook> PreparedRunbook::copy_into(RunbookArena& arena) const {
  Texts texts;
  // These are views of this runbook's own block, alive as long as this object; the old block stays
  // with its chunk until the chunk's last pointer goes.
  texts.id = id_;
  texts.path = path_;
  texts.rel_path = rel_path_;
  texts.title = title_;
  texts.date = date_;
  texts.tags.assign(tags_.begin(), tags_.end());
  texts.lowered_title = lowered_title_;
  texts.lowered_tags = lowered_tags_;
  texts.lowered_tag_list.assign(lowered_tag_list_.begin(), lowered_tag_list_.end());
  texts.lowered_body = lowered_body_;
  texts.whole_body = whole_body_;
  texts.body_is_whole = body_is_whole_;
  texts.case_patches = case_patches_;
  texts.date_key = date_key_;
  return place(arena, texts);
}

std::shared_ptr<const PreparedRunbook> PreparedRunbook::place(RunbookArena& arena, const Texts& texts) {
  // The runbook itself, then its two lists of tags, then every text byte.
  constexpr std::size_t kHead = (sizeof(PreparedRunbook) + alignof(std::string_view) - 1) /
                                alignof(std::string_view) * alignof(std::string_view);
  const auto same_path = texts.path == texts.id;
  // This must total exactly what the writer copies below, since the block is sized from it; any
  // text added to the copies has to be counted here too.
  std::size_t text_bytes = texts.id.size() + (same_path ? 0 : texts.path.size()) + texts.rel_path.size() +
                           texts.title.size() + (texts.date ? texts.date->size() : 0) + texts.lowered_title.size() +
                           texts.lowered_tags.size() + texts.lowered_body.size() + texts.whole_body.size() +
                           texts.case_patches.size();
  for (const auto tag : texts.tags) text_bytes += tag.size();
  for (const auto tag : texts.lowered_tag_list) text_bytes += tag.size();
  const std::size_t list_bytes = (texts.tags.size() + texts.lowered_tag_list.size()) * sizeof(std::string_view);
  const std::size_t block_bytes = kHead + list_bytes + text_bytes;

  // The room comes at the alignment of any object, so the runbook itself can be constructed at its
  // start.
  auto room = arena.take(block_bytes);
  auto* runbook = new (room.data) PreparedRunbook();
  // Both lists share this run of views: the tags first, then the lowered tags.
  auto* lists = reinterpret_cast<std::string_view*>(room.data + kHead);
  BlockWriter writer(room.data + kHead + list_bytes);
  runbook->id_ = writer.copy(texts.id);
  runbook->path_ = same_path ? runbook->id_ : writer.copy(texts.path);
  runbook->rel_path_ = writer.copy(texts.rel_path);
  runbook->title_ = writer.copy(texts.title);
  if (texts.date) runbook->date_ = writer.copy(*texts.date);
  // Placement new starts the lifetime of each view in the raw bytes before it is read through
  // lists.
  for (std::size_t i = 0; i < texts.tags.size(); ++i) new (lists + i) std::string_view(writer.copy(texts.tags[i]));
  runbook->tags_ = {lists, texts.tags.size()};
  lists += texts.tags.size();
  for (std::size_t i = 0; i < texts.lowered_tag_list.size(); ++i) {
    new (lists + i) std::string_view(writer.copy(texts.lowered_tag_list[i]));
  }
  runbook->lowered_tag_list_ = {lists, texts.lowered_tag_list.size()};
  runbook->lowered_title_ = writer.copy(texts.lowered_title);
  runbook->lowered_tags_ = writer.copy(texts.lowered_tags);
  runbook->lowered_body_ = writer.copy(texts.lowered_body);
  runbook->whole_body_ = writer.copy(texts.whole_body);
  runbook->body_is_whole_ = texts.body_is_whole;
  // Copied even when empty, taking no bytes, so the writer's order stays the same in both cases.
  runbook->case_patches_ = writer.copy(texts.case_patches);
  runbook->date_key_ = texts.date_key;
  runbook->block_bytes_ = block_bytes;
  // Adoption makes the chunk's destructor run ~PreparedRunbook, which frees the entity vectors;
  // the block itself is never freed on its own.
  room.chunk->adopt(runbook);
  // Each runbook shares the ownership of its chunk, which it keeps alive.
  return std::shared_ptr<const PreparedRunbook>(std::move(room.chunk), runbook);
}

std::optional<std::string_view> PreparedRunbook::date() const { return date_; }

std::string PreparedRunbook::body() const {
  // Each call allocates a fresh copy, so callers that need the body repeatedly should keep it.
  if (body_is_whole_) return std::string(whole_body_);
  return restore_case(lowered_body_, case_patches_);
}

// path_ is not part of the record, so a record made from an id that needed mending comes back with
// that id only.
RunbookRecord PreparedRunbook::record() const {
  RunbookRecord record;
  record.id = id_;
  record.rel_path = rel_path_;
  record.title = title_;
  record.tags.assign(tags_.begin(), tags_.end());
  record.body = body();
  if (date_) record.date = std::string(*date_);
  return record;
}

const std::vector<RunbookEntity>& PreparedRunbook::entities() const {
  // Concurrent first callers wait for a single extraction. Both vectors are filled in the same
  // call, so entity_keys_ matches entities_ index for index, and neither changes afterwards.
  std::call_once(entities_once_, [&] {
    entities_ = extract_entities(title_, std::vector<std::string>(tags_.begin(), tags_.end()), body());
    for (const auto& entity : entities_) entity_keys_.push_back(entity_key(entity));
  });
  return entities_;
}

const std::vector<std::string>& PreparedRunbook::entity_keys() const {
  // Called only to make sure the keys have been filled.
  entities();
  return entity_keys_;
}

// The NUL separator keeps kind "ab" with value "c" apart from kind "a" with value "bc", as long as
// neither part holds a NUL.
std::string entity_key(const RunbookEntity& entity) { return entity.kind + '\0' + entity.value; }

std::size_t PreparedRunbook::memory_bytes() const {
  // The entities come later, if at all; a runbook seldom holds more than a few dozen.
  constexpr std::size_t kEntityAllowance = 1024;
  // The figure is the same before and after extraction, so a store that recorded it earlier can
  // subtract it later unchanged.
  return block_bytes_ + kEntityAllowance;
}

PreparedRunbooks prepare_runbooks(const std::vector<RunbookRecord>& records) {
  // The arena may go when this function returns, because each runbook holds its own chunk.
  RunbookArena arena;
  std::size_t expected = 0;
  // This counts twice each body, for its lowered form and its patches or copy as written, plus 512
  // bytes for the rest: a 10,000-byte body adds 20,512. The arena caps the expectation at 64 MiB.
  for (const auto& record : records) expected += 2 * record.body.size() + 512;
  arena.expect(expected);
  // Sized first so that each thread writes only its own slot, which keeps the records' order.
  PreparedRunbooks prepared(records.size());
  parallel_for(records.size(), [&](std::size_t i) { prepared[i] = PreparedRunbook::make(arena, records[i]); }, 32);
  return prepared;
}

}  // namespace tessak
