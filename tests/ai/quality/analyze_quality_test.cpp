#include "ai/quality/analyze_quality.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessak {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kAllSections =
    "# Restart nginx\n## Summary\nWhy.\n## Steps\n## Result\nOk.\n## Rollback\nNone.\n## Checks\ncurl.\n"
    "## Warnings\nNone.\n";

std::string blocks(int total, int explained) {
  std::string out;
  for (int i = 0; i < total; ++i) {
    out += "\n\n";
    if (i < explained) out += "Explains the block.\n";
    out += "```bash\nls\n```\n\n\n";
  }
  return out;
}

TEST(AnalyzeQuality, EmptyTextMissesEverything) {
  const QualityReport r = analyze_quality("");
  EXPECT_EQ(r.score, 0);
  EXPECT_THAT(r.present_sections, IsEmpty());
  EXPECT_THAT(r.missing_sections, ElementsAre("summary", "steps", "result", "rollback", "checks"));
  EXPECT_THAT(r.warnings, ElementsAre("No rollback section", "No verification step", "No summary",
                                      "No commands in fenced code blocks"));
  EXPECT_EQ(r.command_count, 0u);
  EXPECT_EQ(r.explained_command_ratio, 0.0f);
  EXPECT_FALSE(r.possible_secret_leak);
}

struct ScoreCase {
  std::string_view name;
  std::string markdown;
  std::int64_t score;
  std::uint64_t commands;
  float ratio;
  std::vector<std::string> warnings;
};

TEST(AnalyzeQuality, ScoresSectionsBlocksAndLeaks) {
  const std::vector<ScoreCase> cases = {
      {"everything explained", kAllSections + blocks(2, 2), 92, 2, 1.0f, {}},
      {"no block", kAllSections, 68, 0, 0.0f, {"No commands in fenced code blocks"}},
      {"one of three explained", kAllSections + blocks(3, 1), 60 + 8 + 8 + 5, 3, 1.0f / 3.0f,
       {"Most commands are not explained"}},
      {"two of four explained", kAllSections + blocks(4, 2), 60 + 8 + 8 + 8, 4, 0.5f, {}},
      {"leak without blocks", "## Summary\n## Steps\n## Result\n## Rollback\n## Checks\npassword: see vault\n", 35, 0,
       0.0f, {"No commands in fenced code blocks", "Possible secret in output"}},
      {"already redacted is no leak", kAllSections + "export TOKEN=[REDACTED]\n", 68, 0, 0.0f,
       {"No commands in fenced code blocks"}},
      {"unclosed block counts nothing", kAllSections + "text\n```\nls\n", 68, 0, 0.0f,
       {"No commands in fenced code blocks"}},
      {"table row does not explain", kAllSections + "\n| a | b |\n```\nls\n```\n\n", 76, 1, 0.0f,
       {"Most commands are not explained"}},
      {"heading two lines above explains", kAllSections + "## Extra\n\n```\nls\n```\n", 92, 1, 1.0f, {}},
      {"prose after the block explains", kAllSections + "\n\n```\nls\n```\n\nIt lists.\n", 92, 1, 1.0f, {}},
      {"indented fences", kAllSections + "Run:\n   ```sh\n   ls\n  ```\n", 92, 1, 1.0f, {}},
  };
  for (const ScoreCase& c : cases) {
    const QualityReport r = analyze_quality(c.markdown);
    EXPECT_EQ(r.score, c.score) << c.name;
    EXPECT_EQ(r.command_count, c.commands) << c.name;
    EXPECT_EQ(r.explained_command_ratio, c.ratio) << c.name;
    EXPECT_EQ(r.warnings, c.warnings) << c.name;
  }
}

TEST(AnalyzeQuality, SectionsByHeadingWordsInEnglishAndRussian) {
  const QualityReport r = analyze_quality(
      "## 1. Summary\n## Stepsize\n#Outcome of the change\n### **Rollback**\n## Verify:\n"
      "## ПРЕДУПРЕЖДЕНИЯ\n");
  EXPECT_THAT(r.present_sections, ElementsAre("result", "rollback", "checks", "warnings"));
  EXPECT_THAT(r.missing_sections, ElementsAre("summary", "steps"));
  EXPECT_THAT(r.warnings, ElementsAre("No summary", "No commands in fenced code blocks"));

  const QualityReport russian =
      analyze_quality("# Заголовок\r\n## Обзор\r\n## Шаги\r\n## Итог\r\n## Откат\r\n## Проверки\r\n");
  EXPECT_THAT(russian.present_sections, ElementsAre("summary", "steps", "result", "rollback", "checks"));
  EXPECT_THAT(russian.missing_sections, IsEmpty());
}

TEST(ParseHeading, TakesAnyNumberOfMarksAndSetsDecorationAside) {
  EXPECT_EQ(parse_heading("  ###Steps"), "steps");
  EXPECT_EQ(parse_heading("## `**Summary**` "), "summary");
  EXPECT_EQ(parse_heading("#\u00a0Откат"), "откат");
  EXPECT_EQ(parse_heading("# comment inside a shell block"), "comment inside a shell block");
  EXPECT_EQ(parse_heading("##   "), std::nullopt);
  EXPECT_EQ(parse_heading("## ** **"), std::nullopt);
  EXPECT_EQ(parse_heading("Summary"), std::nullopt);
}

}  // namespace
}  // namespace tessak
