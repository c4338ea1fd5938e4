/*
 * Ranks prepared runbooks against a free-text query and builds the best hits, each with a snippet
 * and a solution excerpt. The query becomes lower-cased terms plus the whole lower-cased query as
 * a phrase. Each runbook is scored in parallel from matches in its lowered title, tags and body.
 * Runbooks scoring above zero are partially sorted by score, date key, lowered title and walk
 * order. Only the kept hits get their strings copied, a snippet line chosen and a solution section
 * cut out. Date parsing for sort timestamps and Markdown flattening live here too.
 */
#include "runbooks/runbook_search.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "common/parallel.hpp"
#include "common/unicode_case.hpp"
#include "common/unicode_text.hpp"
#include "runbooks/runbook_text.hpp"

namespace tessak {
namespace {

// A term adds 10 once if it is anywhere in the title and 6 once if it is anywhere in the tags.
// Each body occurrence adds one point, up to 5.
constexpr float kTitleTermScore = 10;
constexpr float kTagTermScore = 6;
constexpr std::size_t kMaxBodyOccurrences = 5;
// Phrase bonuses apply only to queries of two or more terms, and only one of the two is given: the
// title bonus wins over the body bonus.
constexpr float kTitlePhraseScore = 25;
constexpr float kBodyPhraseScore = 10;
// The solution buffer stops after the line that brings it to at least 320 bytes, so it can run
// past that before plain_text cuts it to 200 characters.
constexpr std::size_t kSolutionBytes = 320;
constexpr std::size_t kDisplayChars = 200;

// Matched as substrings of the lower-cased heading text, so a heading such as "Known fixes" counts
// as a "fix" heading.
constexpr std::array<std::string_view, 8> kSolutionHeadings = {
    "what helped", "solution", "resolution", "fix", "remediation", "workaround", "что помогло", "решение",
};

// glibc's memmem skips ahead far better than a search for the first byte, which matters for
// Cyrillic terms: every letter of a Russian text starts with one of two bytes.
std::size_t find_from(std::string_view text, std::string_view term, std::size_t from) {
  // A start past the end finds nothing; a start equal to the size searches an empty range.
  if (from > text.size()) return std::string_view::npos;
  const void* found = ::memmem(text.data() + from, text.size() - from, term.data(), term.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

std::size_t count_occurrences(std::string_view text, std::string_view term, std::size_t cap) {
  std::size_t count = 0;
  // The search resumes after each match, so overlapping matches count once: "aaa" holds "aa" once.
  // Counting stops at the cap, so twelve occurrences with a cap of 5 give 5.
  for (auto at = find_from(text, term, 0); at != std::string_view::npos && count < cap;
       at = find_from(text, term, at + term.size())) {
    ++count;
  }
  return count;
}

bool contains(std::string_view text, std::string_view term) { return find_from(text, term, 0) != std::string_view::npos; }

bool is_heading(std::string_view line) { return trim_start_unicode_white_space(line).starts_with('#'); }

bool is_snippet_candidate(std::string_view trimmed) {
  return !trimmed.empty() && !trimmed.starts_with('#') && trimmed != "---";
}

// Example: the terms "disk" and "full" from the query "disk full". The title "disk full on db"
// holds both terms, so they add 10 + 10. With "disk" three times and "full" seven times in the
// body, the body adds 3 + 5. The title holds the phrase, which adds 25, for 53 in all.
float score_record(const PreparedRunbook& runbook, const std::vector<std::string>& terms, std::string_view phrase) {
  float score = 0;
  bool found = false;
  for (const auto& term : terms) {
    if (contains(runbook.lowered_title(), term)) {
      score += kTitleTermScore;
      found = true;
    }
    if (contains(runbook.lowered_tags(), term)) {
      score += kTagTermScore;
      found = true;
    }
    const auto occurrences = count_occurrences(runbook.lowered_body(), term, kMaxBodyOccurrences);
    if (occurrences > 0) {
      score += static_cast<float>(occurrences);
      found = true;
    }
  }
  // A score of zero is what search_runbooks drops, so a runbook matching no term is left out
  // whatever else it holds.
  if (!found) return 0;
  if (terms.size() >= 2) {
    if (contains(runbook.lowered_title(), phrase)) score += kTitlePhraseScore;
    else if (contains(runbook.lowered_body(), phrase)) score += kBodyPhraseScore;
  }
  return score;
}

// Lower-casing never adds or removes line feeds or white space, so the lines of the lowered
// body stand index for index beside the body's own.
std::string snippet_of(std::string_view body, std::string_view lowered_body, const std::vector<std::string>& terms) {
  // Picks the candidate line that holds the most distinct terms. Because the comparison is strict,
  // the earliest such line wins ties. With no terms, or no line holding any term, it falls back to
  // the first candidate line; a body with no candidate lines gives an empty snippet.
  const auto lines = text_lines(body);
  // With no terms the lowered body is never split, because only the first candidate line is
  // wanted.
  const auto lowered_lines = terms.empty() ? std::vector<std::string_view>{} : text_lines(lowered_body);
  std::optional<std::size_t> best;
  std::size_t best_count = 0;
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto trimmed = trim_unicode_white_space(lines[i]);
    if (!is_snippet_candidate(trimmed)) continue;
    if (!first) first = i;
    // The size check keeps the index inside the lowered lines should the two splits ever differ in
    // length.
    if (terms.empty() || i >= lowered_lines.size()) continue;
    const auto lowered = lowered_lines[i];
    std::size_t count = 0;
    for (const auto& term : terms) count += contains(lowered, term) ? 1 : 0;
    if (count > best_count) {
      best = i;
      best_count = count;
    }
  }
  const auto chosen = best ? best : first;
  if (!chosen) return {};
  return plain_text(trim_unicode_white_space(lines[*chosen]));
}

// Finds the first Markdown heading whose lower-cased text contains a solution name. It then joins
// the lines after it, up to the next heading, with single spaces. If no heading matches, start
// stays at the line count and the result is empty.
std::string solution_of(std::string_view body) {
  const auto lines = text_lines(body);
  std::size_t start = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!is_heading(lines[i])) continue;
    const auto heading =
        unicode_lower(trim_unicode_white_space(strip_leading(trim_start_unicode_white_space(lines[i]), '#')));
    if (std::any_of(kSolutionHeadings.begin(), kSolutionHeadings.end(),
                    [&](std::string_view name) { return contains(heading, name); })) {
      start = i + 1;
      break;
    }
  }
  std::string buffer;
  // A matching heading on the last line, or one followed directly by another heading, also yields
  // an empty excerpt.
  for (std::size_t i = start; i < lines.size() && !is_heading(lines[i]); ++i) {
    buffer += lines[i];
    const bool full = buffer.size() >= kSolutionBytes;
    buffer += ' ';
    if (full) break;
  }
  return plain_text(buffer);
}

// Days since 1970-01-01 of a proleptic Gregorian date (the civil-from-days inverse).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Counting the year from March puts the leap day last, so the month offsets below need no leap
  // case.
  year -= month <= 2 ? 1 : 0;
  // Floor division for negative years; without it, years before 0 would land in the wrong 400-year
  // era.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Example for the epoch day: the year becomes 1969, the era is 4, year_of_era is 369 and
  // day_of_year is 306. day_of_era is then 135080, and 4 × 146097 + 135080 − 719468 gives 0.
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

bool is_leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr std::array<unsigned, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Callers check that the month lies in 1 to 12 first, since the table is indexed by month − 1.
  return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `width` digits at `pos`.
std::optional<unsigned> fixed_digits(std::string_view text, std::size_t& pos, std::size_t width) {
  // On any failure pos is left unchanged; it moves only once all `width` digits have been read.
  if (pos + width > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    if (!is_digit(text[pos + i])) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[pos + i] - '0');
  }
  pos += width;
  return value;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// Accepts only full date-times with seconds and a zone. The offset is subtracted, so 10:00 at
// +02:00 becomes 08:00 UTC. Fractional seconds are checked but dropped.
std::optional<std::int64_t> parse_rfc3339_seconds(std::string_view text) {
  std::size_t pos = 0;
  const auto year = fixed_digits(text, pos, 4);
  if (!year || !expect(text, pos, '-')) return std::nullopt;
  const auto month = fixed_digits(text, pos, 2);
  if (!month || !expect(text, pos, '-')) return std::nullopt;
  const auto day = fixed_digits(text, pos, 2);
  // The date and time may be separated by 'T', 't' or a space.
  if (!day || pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')) return std::nullopt;
  ++pos;
  const auto hour = fixed_digits(text, pos, 2);
  if (!hour || !expect(text, pos, ':')) return std::nullopt;
  const auto minute = fixed_digits(text, pos, 2);
  if (!minute || !expect(text, pos, ':')) return std::nullopt;
  const auto second = fixed_digits(text, pos, 2);
  if (!second) return std::nullopt;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const auto digits_start = pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    if (pos == digits_start) return std::nullopt;
  }
  std::int64_t offset = 0;
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    const auto offset_hours = fixed_digits(text, pos, 2);
    if (!offset_hours || !expect(text, pos, ':')) return std::nullopt;
    const auto offset_minutes = fixed_digits(text, pos, 2);
    // Offsets of up to 23:59 are accepted.
    if (!offset_minutes || *offset_hours > 23 || *offset_minutes > 59) return std::nullopt;
    offset = sign * static_cast<std::int64_t>(*offset_hours * 3600 + *offset_minutes * 60);
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  // The month is checked before days_in_month is called, so its table index stays in range.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  // A leap second (:60) counts as the last second of its minute.
  if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  const auto seconds = days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 +
                       std::min(*second, 59u);
  return seconds - offset;
}

// "%Y-%m-%d" as strftime-style parsing reads it: a year of one or more digits with an optional
// sign, a month and a day of one or two digits.
std::optional<std::int64_t> parse_calendar_day(std::string_view text) {
  std::size_t pos = 0;
  int sign = 1;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    sign = text[pos] == '-' ? -1 : 1;
    ++pos;
  }
  const auto number = [&](std::size_t max_width) -> std::optional<std::int64_t> {
    const auto start = pos;
    std::int64_t value = 0;
    while (pos < text.size() && is_digit(text[pos]) && pos - start < max_width) value = value * 10 + (text[pos++] - '0');
    if (pos == start) return std::nullopt;
    return value;
  };
  const auto year = number(9);
  if (!year || !expect(text, pos, '-')) return std::nullopt;
  const auto month = number(2);
  if (!month || !expect(text, pos, '-')) return std::nullopt;
  const auto day = number(2);
  // Anything after the day, even one more digit, rejects the text; the caller has already trimmed
  // white space.
  if (!day || pos != text.size()) return std::nullopt;
  const std::int64_t signed_year = sign * *year;
  if (*month < 1 || *month > 12 || *day < 1 ||
      *day > static_cast<std::int64_t>(days_in_month(signed_year, static_cast<unsigned>(*month)))) {
    return std::nullopt;
  }
  return days_from_civil(signed_year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * 86400;
}

// Only what ranking compares: the hits themselves are built for the best 50 alone.
struct RankedHit {
  // Points into the prepared runbooks, which must outlive the ranking.
  const PreparedRunbook* runbook = nullptr;
  float score = 0;
  std::size_t index = 0;  // keeps the walk's order among full ties
};

// Orders by higher score, then larger date key, then smaller lowered title by bytes, then earlier
// index.
bool ranks_before(const RankedHit& a, const RankedHit& b) {
  // Scores that do not compare (not a number) count as equal.
  if (a.score > b.score) return true;
  if (a.score < b.score) return false;
  if (a.runbook->date_key() != b.runbook->date_key()) return a.runbook->date_key() > b.runbook->date_key();
  if (a.runbook->lowered_title() != b.runbook->lowered_title()) {
    return a.runbook->lowered_title() < b.runbook->lowered_title();
  }
  return a.index < b.index;
}

}  // namespace

// Splits at every code point that is not a letter or digit. Example: "a, k8s 7" gives "k8s" and
// "7"; "a" is dropped as a single letter.
std::vector<std::string> split_query_terms(std::string_view query) {
  std::vector<std::string> terms;
  const auto add = [&](std::string_view piece) {
    auto term = unicode_lower(trim_unicode_white_space(piece));
    if (term.empty()) return;
    // A one-character term is dropped unless it is a single ASCII digit; a one-character digit
    // from another script is dropped too.
    if (first_chars(term, 1).size() == term.size() && !(term.size() == 1 && is_digit(term[0]))) return;
    terms.push_back(std::move(term));
  };
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < query.size()) {
    std::size_t length = 0;
    const char32_t c = decode_code_point(query.substr(pos), length);
    // A zero length would stall the scan, so one byte is skipped instead.
    if (length == 0) length = 1;
    if (!is_unicode_alphanumeric(c)) {
      add(query.substr(start, pos - start));
      start = pos + length;
    }
    pos += length;
  }
  add(query.substr(start));
  return terms;
}

// The marks are replaced byte by byte, so multi-byte UTF-8 characters pass through untouched.
std::string plain_text(std::string_view markdown) {
  std::string spaced(markdown);
  for (auto& c : spaced) {
    switch (c) {
      case '!': case '#': case '*': case '>': case '[': case ']': case '_': case '~': case '`': c = ' '; break;
      default: break;
    }
  }
  std::string joined;
  for (const auto word : split_unicode_white_space(spaced)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  const auto kept = first_chars(joined, kDisplayChars);
  if (kept.size() == joined.size()) return joined;
  // Trailing white space is trimmed before the ellipsis so that it never follows a space.
  return std::string(trim_end_unicode_white_space(kept)) + "\u2026";
}

std::int64_t parse_sort_timestamp(const std::optional<std::string>& date) {
  // An absent or unparseable date sorts as the epoch, behind every later date.
  if (!date) return 0;
  if (const auto seconds = parse_rfc3339_seconds(*date)) return *seconds;
  // The untrimmed RFC 3339 form is tried first; the calendar day is tried only on trimmed text.
  if (const auto seconds = parse_calendar_day(trim_unicode_white_space(*date))) return *seconds;
  return 0;
}

std::vector<RunbookHit> search_runbooks(const PreparedRunbooks& runbooks, std::string_view query) {
  const auto terms = split_query_terms(query);
  const auto phrase = unicode_lower(trim_unicode_white_space(query));

  // Scores start at 1, so an empty or term-less query keeps every runbook at score 1, ordered by
  // date, then title.
  std::vector<float> scores(runbooks.size(), 1);
  if (!terms.empty()) {
    // Each task writes only its own slot, so the scores need no lock.
    parallel_for(runbooks.size(), [&](std::size_t i) { scores[i] = score_record(*runbooks[i], terms, phrase); }, 256);
  }
  std::vector<RankedHit> ranked;
  for (std::size_t i = 0; i < runbooks.size(); ++i) {
    if (scores[i] > 0) ranked.push_back({runbooks[i].get(), scores[i], i});
  }
  const auto kept = std::min(ranked.size(), kMaxSearchHits);
  // Only the first `kept` entries are put in order; the rest stay unordered and are never read.
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(), ranks_before);

  std::vector<RunbookHit> hits;
  hits.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) {
    const auto& runbook = *ranked[i].runbook;
    const auto body = runbook.body();
    const auto date = runbook.date();
    hits.push_back({std::string(runbook.id()), std::string(runbook.rel_path()), std::string(runbook.title()),
                    date ? std::optional<std::string>(*date) : std::nullopt,
                    std::vector<std::string>(runbook.tags().begin(), runbook.tags().end()), ranked[i].score,
                    snippet_of(body, terms.empty() ? std::string_view{} : runbook.lowered_body(), terms),
                    solution_of(body)});
  }
  return hits;
}

std::vector<RunbookHit> search_runbooks(const std::vector<RunbookRecord>& records, std::string_view query) {
  // The records are prepared again on every call.
  return search_runbooks(prepare_runbooks(records), query);
}

}  // namespace tessak
