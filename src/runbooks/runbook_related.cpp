/*
 * Ranks the runbooks that share entities or tags with one target runbook. The target's entity keys
 * and lowered tags are copied into sets, and every other runbook is scored against them in
 * parallel, each into its own slot. The scored runbooks are then sorted and cut to the top five.
 */
#include "runbooks/runbook_related.hpp"

#include <algorithm>
#include <unordered_set>

#include "common/parallel.hpp"
#include "runbooks/runbook_search.hpp"

namespace tessak {
namespace {

// A scored runbook with its sort keys kept beside it; lowered_title views the prepared runbook's
// text, which outlives the ranking.
struct RankedRelated {
  RelatedRunbook related;
  std::int64_t date_key = 0;
  std::string_view lowered_title;
};

// Higher score comes first, then the larger date key, then the title in byte order; the stable
// sort keeps input order for a full tie.
bool ranks_before(const RankedRelated& a, const RankedRelated& b) {
  if (a.related.score > b.related.score) return true;
  if (a.related.score < b.related.score) return false;
  if (a.date_key != b.date_key) return a.date_key > b.date_key;
  return a.lowered_title < b.lowered_title;
}

}  // namespace

std::vector<RelatedRunbook> related_runbooks(const PreparedRunbooks& runbooks, std::string_view target_id) {
  const auto target = std::find_if(runbooks.begin(), runbooks.end(),
                                   [&](const auto& runbook) { return runbook->id() == target_id; });
  if (target == runbooks.end()) return {};

  const std::unordered_set<std::string> target_entities((*target)->entity_keys().begin(),
                                                       (*target)->entity_keys().end());
  const std::unordered_set<std::string_view> target_tags((*target)->lowered_tag_list().begin(),
                                                   (*target)->lowered_tag_list().end());

  std::vector<std::optional<RankedRelated>> slots(runbooks.size());
  // Each call writes only slots[i] and only reads the shared sets, so no slot is touched by two
  // calls.
  parallel_for(runbooks.size(), [&](std::size_t i) {
    const auto& runbook = *runbooks[i];
    if (runbook.id() == target_id) return;
    std::vector<RunbookEntity> shared;
    float score = 0;
    const auto& entities = runbook.entities();
    const auto& keys = runbook.entity_keys();
    // entities and entity_keys are read as parallel arrays, so keys[e] is the key matched for
    // entities[e].
    for (std::size_t e = 0; e < entities.size(); ++e) {
      if (!target_entities.contains(keys[e])) continue;
      score += entity_weight(entities[e].kind);
      shared.push_back(entities[e]);
    }
    for (const auto& tag : runbook.lowered_tag_list()) {
      // Each shared tag adds 2, so a runbook sharing "enospc" (3), "redis" (2.5) and one tag
      // scores 7.5.
      if (target_tags.contains(tag)) score += 2;
    }
    // Runbooks with nothing in common get no slot and never appear.
    if (!(score > 0)) return;
    // Heaviest kinds sort first, then by value, so the cut to six keeps errors ahead of services,
    // kube objects and hosts.
    std::stable_sort(shared.begin(), shared.end(), [](const RunbookEntity& a, const RunbookEntity& b) {
      const auto wa = entity_weight(a.kind);
      const auto wb = entity_weight(b.kind);
      if (wa != wb) return wa > wb;
      return a.value < b.value;
    });
    if (shared.size() > kMaxSharedEntities) shared.resize(kMaxSharedEntities);
    const auto date = runbook.date();
    slots[i] = RankedRelated{{std::string(runbook.id()), std::string(runbook.rel_path()), std::string(runbook.title()),
                              date ? std::optional<std::string>(*date) : std::nullopt, score, std::move(shared)},
                             runbook.date_key(), runbook.lowered_title()};
  });

  std::vector<RankedRelated> ranked;
  for (auto& slot : slots) {
    if (slot) ranked.push_back(std::move(*slot));
  }
  std::stable_sort(ranked.begin(), ranked.end(), ranks_before);
  std::vector<RelatedRunbook> answer;
  for (std::size_t i = 0; i < ranked.size() && i < kMaxRelatedRunbooks; ++i) answer.push_back(std::move(ranked[i].related));
  return answer;
}

std::vector<RelatedRunbook> related_runbooks(const std::vector<RunbookRecord>& records, std::string_view target_id) {
  // Prepares every record on each call; callers that already hold PreparedRunbooks can call the
  // first overload.
  return related_runbooks(prepare_runbooks(records), target_id);
}

}  // namespace tessak
