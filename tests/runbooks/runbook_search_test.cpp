// tessak-label: threaded

#include "runbooks/runbook_search.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

// Ids and relative paths follow the title, so titles must be unique within a test. An absent date
// stays absent.
RunbookRecord record(std::string title, std::vector<std::string> tags, std::string body,
                     std::optional<std::string> date = std::nullopt) {
  return {"/v/Runbooks/" + title + ".md", "Runbooks/" + title + ".md", title, std::move(tags), std::move(body),
          std::move(date)};
}

// Hits are reduced to their titles so that a ranking order can be compared in one assertion.
std::vector<std::string> titles(const std::vector<RunbookHit>& hits) {
  std::vector<std::string> out;
  for (const auto& hit : hits) out.push_back(hit.title);
  return out;
}

// Queries are lower-cased and split on anything that is not a letter or digit, duplicates stay,
// and a single digit survives where a single letter does not.
TEST(RunbookSearch, SplitsQueriesIntoTerms) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"a ?", {}},
      {"5", {"5"}},
      {"502 Nginx", {"502", "nginx"}},
      {"crash-loop", {"crash", "loop"}},
      {"disk disk", {"disk", "disk"}},
      {"\xD0\x9F\xD0\xB0\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 \xD0\x91\xD0\x94",  // "Падение БД"
       {"\xD0\xBF\xD0\xB0\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5", "\xD0\xB1\xD0\xB4"}},
      {"x_y z9 \xD1\x8F", {"z9"}},  // underscores cut, lone letters of any script dropped
  };
  for (const auto& [query, terms] : cases) EXPECT_EQ(split_query_terms(query), terms) << query;
}

TEST(RunbookSearch, PlainTextDropsMarksAndCutsLongLines) {
  // Bold, code, quote, strike and emphasis marks are removed, and a link becomes its text followed
  // by its target in parentheses. Outer spaces are trimmed.
  EXPECT_EQ(plain_text("  **Restart** `nginx` > [docs](x) ~~old~~ _now_!  "), "Restart nginx docs (x) old now");
  const std::string long_line(250, 'x');
  EXPECT_EQ(plain_text(long_line), std::string(200, 'x') + "\u2026");
  std::string cyrillic;
  for (int i = 0; i < 201; ++i) cyrillic += "\xD0\xB6";
  // The cut counts characters, not bytes: 200 two-byte characters plus the three-byte ellipsis
  // make 403 bytes.
  EXPECT_EQ(plain_text(cyrillic).size(), 200 * 2 + 3u);
  // The first 200 characters end in the space, and no trailing space is left before the ellipsis.
  EXPECT_EQ(plain_text(std::string(199, 'y') + " z"), std::string(199, 'y') + "\u2026");
}

// A bare date is accepted, and so is a date and time with seconds, an optional fraction and Z or
// an offset, in either letter case and joined by T or a space. Impossible days, missing seconds,
// free text and an absent date all key as 0.
TEST(RunbookSearch, SortTimestamps) {
  const std::pair<std::optional<std::string>, std::int64_t> cases[] = {
      {std::nullopt, 0},
      {"2024-05-01", 1714521600},
      {" 2024-05-01 ", 1714521600},
      {"2024-05-01T08:00:00Z", 1714550400},
      {"2024-05-01t08:00:00.125+02:00", 1714543200},
      {"2024-05-01 08:00:00z", 1714550400},
      {"1969-12-31", -86400},
      {"2024-02-30", 0},
      {"2024-05-01T08:00", 0},
      {"yesterday", 0},
  };
  // The offset is applied: 08:00 at +02:00 keys 7200 below 08:00Z, and a date before 1970 gives a
  // negative key.
  for (const auto& [date, key] : cases) EXPECT_EQ(parse_sort_timestamp(date), key) << date.value_or("none");
}

class RunbookSearchRanking : public ::testing::Test {
 protected:
  // Beta repeats disk twelve times, Gamma has disk only as a tag and a body of just a heading and
  // a rule, and Old and Undated sit last in date order.
  std::vector<RunbookRecord> records_ = {
      record("Nginx 502 upstream", {"web"}, "## Problem\nnginx returned 502\n## What helped\nRestart php-fpm.", "2024-03-01"),
      record("Beta", {}, "disk disk disk disk disk disk disk disk disk disk disk disk", "2024-05-01"),
      record("alpha", {}, "disk once", "2024-05-01"),
      record("Gamma", {"disk"}, "# Only\n---\n", "2024-05-01T08:00:00Z"),
      record("Old", {}, "text", "1969-12-31"),
      record("Undated", {}, "text"),
  };
};

TEST_F(RunbookSearchRanking, RanksScoresDatesAndTitles) {
  struct Case {
    std::string query;
    std::vector<std::string> titles;
    std::vector<float> scores;
  };
  // With no terms, Undated ranks above Old because its key 0 exceeds Old's negative one. For "disk
  // disk", Beta's 20 is two terms capped at 5 each plus 10 for the phrase in the body. For "ngin",
  // 11 is 10 for a title word it begins plus 1 for the body.
  const Case cases[] = {
      // No terms: every runbook scores 1, newest first, then lower-cased title.
      {"", {"Gamma", "alpha", "Beta", "Nginx 502 upstream", "Undated", "Old"}, {1, 1, 1, 1, 1, 1}},
      {"a ?", {"Gamma", "alpha", "Beta", "Nginx 502 upstream", "Undated", "Old"}, {1, 1, 1, 1, 1, 1}},
      // Body matches count at most 5; tags add 6; equal scores order by date then title.
      {"disk", {"Gamma", "Beta", "alpha"}, {6, 5, 1}},
      // Duplicate terms count twice, and the phrase "disk disk" is found in Beta's body.
      {"disk disk", {"Beta", "Gamma", "alpha"}, {20, 12, 2}},
      // Title 10 + 10, body 1 + 1, phrase in title 25.
      {"502 nginx", {"Nginx 502 upstream"}, {10 + 10 + 1 + 1}},
      {"nginx 502", {"Nginx 502 upstream"}, {10 + 10 + 1 + 1 + 25}},
      {"ngin", {"Nginx 502 upstream"}, {11}},
      {"nothing here", {}, {}},
  };
  for (const auto& c : cases) {
    const auto hits = search_runbooks(records_, c.query);
    EXPECT_EQ(titles(hits), c.titles) << c.query;
    std::vector<float> scores;
    for (const auto& hit : hits) scores.push_back(hit.score);
    EXPECT_EQ(scores, c.scores) << c.query;
  }
}

TEST_F(RunbookSearchRanking, SnippetsAndSolutions) {
  // The snippet is the plain text of the one body line naming 502, and the solution is the text
  // under "What helped". rel_path and date come straight from the record.
  const auto hits = search_runbooks(records_, "502");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].snippet, "nginx returned 502");
  EXPECT_EQ(hits[0].solution, "Restart php-fpm.");
  EXPECT_EQ(hits[0].rel_path, "Runbooks/Nginx 502 upstream.md");
  EXPECT_EQ(hits[0].date, "2024-03-01");

  // Headings and "---" are never snippets; a body of nothing else has an empty one.
  const auto gamma = search_runbooks(records_, "gamma");
  ASSERT_EQ(gamma.size(), 1u);
  EXPECT_EQ(gamma[0].snippet, "");
  EXPECT_EQ(gamma[0].solution, "");
}

// "disk and inode both" beats "DISK INODE again" although both hold the two terms, so the earlier
// line wins a tie.
TEST(RunbookSearch, SnippetPicksTheLineWithMostTerms) {
  const std::vector<RunbookRecord> records = {
      record("r", {}, "# Disk\nfirst line\ndisk only here\ndisk and inode both\nDISK INODE again"),
  };
  EXPECT_EQ(search_runbooks(records, "disk inode")[0].snippet, "disk and inode both");
  // "r" is a lone letter and is dropped, so the query has no terms and the first line that is not
  // a heading becomes the snippet.
  EXPECT_EQ(search_runbooks(records, "r")[0].snippet, "first line");
}

TEST(RunbookSearch, SolutionSections) {
  // Marks vanish from the display text but count towards the 320 bytes gathered: 151 + 151 is
  // still short, the third line takes the buffer to 452 and ends the gathering.
  const std::string stars(149, '*');
  struct Case {
    std::string body;
    std::string solution;
  };
  // The section ends at the next heading. A heading with no text after it gives an empty solution,
  // and so do the two headings in a row, although "later" follows the second.
  const Case cases[] = {
      {"## Prefix rules\nuse the prefix\n## Next\nnot this", "use the prefix"},
      {"# \xD0\xA7\xD1\x82\xD0\xBE \xD0\xBF\xD0\xBE\xD0\xBC\xD0\xBE\xD0\xB3\xD0\xBB\xD0\xBE\n"
       "\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB7\xD0\xB0\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA",
       "\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB7\xD0\xB0\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA"},  // "Что помогло"
      {"## \xD0\xA0\xD0\xB5\xD1\x88\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5\nok", "ok"},  // "Решение"
      {"text\n## Solution", ""},
      {"## Workaround\n## Fix\nlater", ""},
      {"## Fix\na" + stars + "\nb" + stars + "\nc" + stars + "\nd", "a b c"},
      {"## Fix\na" + stars + "\nb" + stars, "a b"},
  };
  for (const auto& c : cases) {
    const std::vector<RunbookRecord> records = {record("r", {}, c.body)};
    // An empty query keeps every runbook, so each body's solution can be read back.
    const auto hits = search_runbooks(records, "");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].solution, c.solution) << c.body;
  }
}

TEST(RunbookSearch, AnswersAtMostFifty) {
  std::vector<RunbookRecord> records;
  // With equal scores and no dates, title order decides, and only the first 50 of 120 come back:
  // r1000 through r1049.
  for (int i = 0; i < 120; ++i) records.push_back(record("r" + std::to_string(1000 + i), {}, "x"));
  const auto hits = search_runbooks(records, "");
  ASSERT_EQ(hits.size(), 50u);
  EXPECT_EQ(hits.front().title, "r1000");
  EXPECT_EQ(hits.back().title, "r1049");
}

}  // namespace
}  // namespace tessak
