#include "common/unicode_text.hpp"

#include <gtest/gtest.h>

#include "common/unicode.hpp"

namespace tessak {
namespace {

TEST(Utf8, ValidatesWellFormedSequencesOnly) {
  EXPECT_TRUE(is_valid_utf8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xE2\x82"));          // cut short
}

TEST(Utf8, UnfinishedTailIsOnlyTheWellFormedStartOfACharacter) {
  const struct {
    std::string_view bytes;
    std::size_t tail;
  } cases[] = {
      {"", 0},
      {"plain", 0},
      {"\xC3\xA9", 0},                // whole
      {"ab\xC3", 1},                   // two-byte character cut after its lead
      {"ab\xE2\x82", 2},               // three-byte character cut after two
      {"\xF0\x9F\x98", 3},            // four-byte character cut after three
      {"\xF0\x9F\x98\x80", 0},        // whole
      {"a\xFF", 0},                    // never a lead byte
      {"a\xE0\x80", 0},                // ill-formed already: no later byte can mend it
      {"a\x82", 0},                    // a lone continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_unfinished_tail(c.bytes), c.tail) << c.bytes;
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
