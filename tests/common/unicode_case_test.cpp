#include "common/unicode_case.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

TEST(UnicodeLower, FullMappingWithoutLocale) {
  const struct {
    std::string text;
    std::string lower;
  } cases[] = {
      {"B.md", "b.md"},
      {"ÜNÏCODE Straße", "ünïcode straße"},
      // A capital sigma at the end of a word is the final form.
      {"ΟΔΟΣ ΣΑ", "οδο\xCF\x82 \xCF\x83α"},
      // One character may lower to two (İ → i + combining dot above), with no Turkish rule.
      {"İI", "i\xCC\x87i"},
      {"笔记", "笔记"},
      {std::string("a\xFF", 2), "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.text), c.lower) << c.text;
}

}  // namespace
}  // namespace tessak
