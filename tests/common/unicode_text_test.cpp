#include "common/unicode_text.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

TEST(Utf8, ValidatesWellFormedSequencesOnly) {
  EXPECT_TRUE(is_valid_utf8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xE2\x82"));          // cut short
}

TEST(UnicodeWhiteSpace, TrimsAndSplitsOnEveryWhiteSpaceCharacter) {
  // NBSP, ideographic space, line separator and a tab around the words.
  const std::string text = "\xC2\xA0 one\xE3\x80\x80two\ttrois\xE2\x80\xA8";
  EXPECT_EQ(trim_unicode_white_space(text), "one\xE3\x80\x80two\ttrois");
  const auto words = split_unicode_white_space(text);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "one");
  EXPECT_EQ(words[1], "two");
  EXPECT_EQ(words[2], "trois");
  // Non-breaking-looking letters that are not white space stay: U+00E9, U+200B (zero width).
  EXPECT_EQ(trim_unicode_white_space("\xC3\xA9\xE2\x80\x8B"), "\xC3\xA9\xE2\x80\x8B");
}

}  // namespace
}  // namespace tessak
