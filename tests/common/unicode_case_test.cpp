#include "common/unicode_case.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

TEST(UnicodeLower, UsesTheFullMappingWithoutLocale) {
  const std::pair<std::string, std::string> cases[] = {
      {"Nginx 502 UPSTREAM", "nginx 502 upstream"},
      {"\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},  // ПРИВЕТ
      {"\xC4\xB0", "i\xCC\x87"},                                  // İ becomes i and a combining dot
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // final sigma
      {"Stra\xC3\x9F" "E", "stra\xC3\x9F" "e"},
      {"TO\u212AEN", "token"},  // Kelvin sign
      {"\u1E9E", "\u00df"},
      {"A\xff" "B", "a\xff" "b"},  // stray bytes are kept
      {"", ""},
  };
  for (const auto& [text, lower] : cases) EXPECT_EQ(unicode_lower(text), lower) << text;
}

TEST(UnicodeAlphanumeric, LettersAndNumbersOfAnyScript) {
  for (const char32_t c : {U'a', U'Z', U'7', U'\u0436', U'\u0663', U'\u216B', U'\u00BD', U'\u4E2D'}) {
    EXPECT_TRUE(is_unicode_alphanumeric(c)) << static_cast<unsigned>(c);
  }
  for (const char32_t c : {U'-', U'_', U' ', U'\u0301', U'\u2026', U'\u00A0', U'.'}) {
    EXPECT_FALSE(is_unicode_alphanumeric(c)) << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace tessak
