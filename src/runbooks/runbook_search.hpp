#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.hpp"
#include "runbooks/prepared_runbook.hpp"
#include "runbooks/runbook_record.hpp"

namespace tessak {

struct RunbookHit {
  std::string id;
  std::string rel_path;
  std::string title;
  std::optional<std::string> date;
  std::vector<std::string> tags;
  float score = 0;
  std::string snippet;
  std::string solution;  // empty when the runbook has no solution section
};

inline constexpr std::size_t kMaxSearchHits = 50;

// The lower-cased runs of letters and digits of any script, in query order with duplicates;
// a lone letter is no term, a lone digit is.
std::vector<std::string> split_query_terms(std::string_view query);

// Markdown marks and runs of white space become single spaces; more than 200 characters are
// cut and end in "…".
std::string plain_text(std::string_view markdown);

// Seconds since the epoch of an RFC 3339 time or a "%Y-%m-%d" day (midnight UTC); 0 for no
// date or one in neither form.
std::int64_t parse_sort_timestamp(const std::optional<std::string>& date);

// The hits best first: score, then newer date, then lower-cased title; at most 50.
std::vector<RunbookHit> search_runbooks(const PreparedRunbooks& runbooks, std::string_view query);
std::vector<RunbookHit> search_runbooks(const std::vector<RunbookRecord>& records, std::string_view query);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<RunbookHit> {
  static constexpr auto record = describe_record<RunbookHit>(
      "RunbookHit", required("id", &RunbookHit::id), required("relPath", &RunbookHit::rel_path),
      required("title", &RunbookHit::title), optional("date", &RunbookHit::date, WhenAbsent::null),
      required("tags", &RunbookHit::tags), required("score", &RunbookHit::score),
      required("snippet", &RunbookHit::snippet), required("solution", &RunbookHit::solution));
};
}  // namespace tessak::json
