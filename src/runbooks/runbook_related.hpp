#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runbooks/prepared_runbook.hpp"
#include "runbooks/runbook_entities.hpp"
#include "runbooks/runbook_record.hpp"

namespace tessak {

struct RelatedRunbook {
  std::string id;
  std::string rel_path;
  std::string title;
  std::optional<std::string> date;
  float score = 0;
  std::vector<RunbookEntity> shared;  // at most 6, heaviest first
};

inline constexpr std::size_t kMaxRelatedRunbooks = 5;
inline constexpr std::size_t kMaxSharedEntities = 6;

// The runbooks closest to the one whose id is `target_id`, by the entities and tags they share
// with it; empty when the records do not hold that id.
std::vector<RelatedRunbook> related_runbooks(const PreparedRunbooks& runbooks, std::string_view target_id);
std::vector<RelatedRunbook> related_runbooks(const std::vector<RunbookRecord>& records, std::string_view target_id);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<RelatedRunbook> {
  static constexpr auto record = describe_record<RelatedRunbook>(
      "RelatedRunbook", required("id", &RelatedRunbook::id), required("relPath", &RelatedRunbook::rel_path),
      required("title", &RelatedRunbook::title), optional("date", &RelatedRunbook::date, WhenAbsent::null),
      required("score", &RelatedRunbook::score), required("shared", &RelatedRunbook::shared));
};
}  // namespace tessak::json
