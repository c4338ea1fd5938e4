#include "common/utf8.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

// The page slices a batch's terminal output by these lengths: one off and every later event
// would begin in the wrong place.
TEST(Utf8, Utf16LengthIsTheLengthOfTheSameTextInJavaScript) {
  const struct {
    std::string_view text;
    std::size_t units;
  } cases[] = {
      {"", 0},
      {"ls -la\r\n", 8},
      {"\xC3\xA9t\xC3\xA9", 3},                   // é t é: two-byte characters
      {"\xE2\x82\xAC 5", 3},                      // € and three bytes
      {"\xF0\x9F\x98\x80", 2},                    // 😀: a surrogate pair
      {"a\xF0\x9F\x98\x80\xEF\xBF\xBD" "b", 5},  // beyond the BMP, then U+FFFD
  };
  for (const auto& entry : cases) EXPECT_EQ(utf16_length(entry.text), entry.units) << entry.text;
}

}  // namespace
}  // namespace tessak
