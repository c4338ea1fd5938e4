#include "runbooks/prepared_runbook.hpp"

#include "common/parallel.hpp"
#include "common/unicode_case.hpp"
#include "runbooks/runbook_search.hpp"

namespace tessak {
namespace {

std::string joined_tags(const std::vector<std::string>& tags) {
  std::string joined;
  for (const auto& tag : tags) {
    if (!joined.empty()) joined += ' ';
    joined += tag;
  }
  return joined;
}

}  // namespace

PreparedRunbook::PreparedRunbook(RunbookRecord record)
    : record_(std::move(record)),
      lowered_title_(unicode_lower(record_.title)),
      lowered_tags_(unicode_lower(joined_tags(record_.tags))),
      lowered_body_(unicode_lower(record_.body)),
      date_key_(parse_sort_timestamp(record_.date)) {
  for (const auto& tag : record_.tags) lowered_tag_list_.push_back(unicode_lower(tag));
}

const std::vector<RunbookEntity>& PreparedRunbook::entities() const {
  std::call_once(entities_once_, [&] {
    entities_ = extract_entities(record_.title, record_.tags, record_.body);
    for (const auto& entity : entities_) entity_keys_.push_back(entity_key(entity));
  });
  return entities_;
}

const std::vector<std::string>& PreparedRunbook::entity_keys() const {
  entities();
  return entity_keys_;
}

std::string entity_key(const RunbookEntity& entity) { return entity.kind + '\0' + entity.value; }

std::size_t PreparedRunbook::memory_bytes() const {
  // The entities come later, if at all; a runbook seldom holds more than a few dozen.
  constexpr std::size_t kEntityAllowance = 1024;
  std::size_t bytes = sizeof(*this) + kEntityAllowance + record_.id.capacity() + record_.rel_path.capacity() +
                      record_.title.capacity() + record_.body.capacity() + lowered_title_.capacity() +
                      lowered_tags_.capacity() + lowered_body_.capacity();
  for (const auto& tag : record_.tags) bytes += 2 * (sizeof(tag) + tag.capacity());
  if (record_.date) bytes += record_.date->capacity();
  return bytes;
}

PreparedRunbooks prepare_runbooks(std::vector<RunbookRecord> records) {
  PreparedRunbooks prepared(records.size());
  parallel_for(records.size(), [&](std::size_t i) {
    prepared[i] = std::make_shared<const PreparedRunbook>(std::move(records[i]));
  }, 32);
  return prepared;
}

}  // namespace tessak
