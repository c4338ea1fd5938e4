/*
 * Table-driven tests of reading a note's front matter, and of finding its first non-empty heading.
 * Each case gives the raw text and the tags, title, date and body that parse_front_matter must
 * give. Without a closing delimiter line, nothing counts as front matter and the whole text is the
 * body.
 */
#include "runbooks/front_matter.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

struct FrontMatterCase {
  const char* name;
  std::string text;
  std::vector<std::string> tags;
  std::optional<std::string> title;
  std::optional<std::string> date;
  std::string body;
};

TEST(FrontMatter, ReadsKeysTagsAndBody) {
  const FrontMatterCase cases[] = {
      {"no closing line", "---\ntitle: x\n# Head", {}, {}, {}, "---\ntitle: x\n# Head"},
      {"one line only", "---", {}, {}, {}, "---"},
      {"crlf and quotes", "---\r\nTitle: 'Disk full'\r\n---\r\nbody\r\nmore\r\n", {}, "Disk full", {}, "body\nmore"},
      {"mixed quotes at both ends", "---\ntitle: \"'x'\"\n---\n", {}, "x", {}, ""},
      {"inline tags", "---\ntags: [#ops, 'db', , ]\n---\nb", {"ops", "db"}, {}, {}, "b"},
      {"tag list", "---\ntags:\n  - a\n\n- #b\n-c\n- d\n---\nb", {"a", "b"}, {}, {}, "b"},
      {"last tags key wins", "---\ntags: a, b\ntags: [c]\n---\n", {"c"}, {}, {}, ""},
      {"empty date skipped", "---\ndate:\ncreated: 2024-01-02\n---\n", {}, {}, "2024-01-02", ""},
      {"quoted empty date wins", "---\ndate: \"\"\ncreated: 2024-01-02\n---\n", {}, {}, "", ""},
      {"incident as date", "---\nincident: 2023-05-06\n---\n", {}, {}, "2023-05-06", ""},
      {"later key replaces", "---\ntitle: a\ntitle: b\n---\n", {}, "b", {}, ""},
      {"delimiters with trailing blanks", "---  \ntitle: t\n--- \t\nx\n\ny", {}, "t", {}, "x\n\ny"},
      {"line without colon ignored", "---\njust text\ntitle: t: u\n---\n", {}, "t: u", {}, ""},
  };
  for (const auto& c : cases) {
    const auto fm = parse_front_matter(c.text);
    EXPECT_EQ(fm.tags, c.tags) << c.name;
    EXPECT_EQ(fm.title, c.title) << c.name;
    EXPECT_EQ(fm.date, c.date) << c.name;
    EXPECT_EQ(fm.body, c.body) << c.name;
  }
}

TEST(FrontMatter, FirstHeadingSkipsEmptyHeadings) {
  // A heading of only '#' marks and blanks is skipped. Closing '#' marks are kept, so " ### Disk
  // full ##" gives "Disk full ##".
  EXPECT_EQ(first_heading("text\n  ##   \n ### Disk full ##\n# Other"), "Disk full ##");
  // Code fences are not tracked, so a heading inside one is still found.
  EXPECT_EQ(first_heading("```\n# in a fence\n```"), "in a fence");
  // A lone "#" gives no heading, so the result is none.
  EXPECT_EQ(first_heading("no heading\n#"), std::nullopt);
}

}  // namespace
}  // namespace tessak
