#include "common/unicode_case.hpp"

#include <gtest/gtest.h>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>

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

// ICU's mapping of the whole text at once: what the mapping must give however it splits the
// text into ASCII, Cyrillic and other runs.
std::string whole_text_lower(const std::string& text) {
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text), sink, nullptr, status);
  return out;
}

TEST(UnicodeLower, MixedScriptsMapAsTheWholeTextDoes) {
  const std::string cases[] = {
      "Disk FULL on \xD0\x9F\xD0\xA0\xD0\x9E\xD0\x94-01 \xD0\x81\xD0\x96 \xD0\x89\xD0\x8F",  // ПРОД, ЁЖ, ЉЏ
      "\xD1\xA0\xD1\xA2 \xD1\xBE \xD2\x90 \xD3\x80",                 // Ѡ Ѣ Ѿ Ґ Ӏ beyond the basic block
      "\xD0\xB0\xD1\x8F\xD1\x90\xD1\x9F",                                // already lower case
      "x\xCE\xA3 \xCE\xA3x \xCE\x91\xCE\xA3. \xCE\xA3",                        // sigma at word ends and alone
      "ABC\xC4\xB0\xD0\x90\xE1\xBA\x9E\xF0\x90\x90\x80Z",                 // İ, А, ẞ and Deseret next to each other
      "\xD0 A \xD1\x41 \x90\xD0\x90 \xE2\x82 \xE2\xD0\x90 \xF0\x9F\x98",         // cut and stray bytes
      "\xC3\x80\xC3\x89 \xC7\x84 \xE2\x84\xAA",                                // À É Ǆ and the Kelvin sign
  };
  for (const auto& text : cases) EXPECT_EQ(unicode_lower(text), whole_text_lower(text)) << text;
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
