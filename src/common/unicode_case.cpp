#include "common/unicode_case.hpp"

#include "common/unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

namespace tessak {

namespace {

// Appends the full mapping of the root locale, which has no language-specific rules such as
// the Turkish dotless i; false when ICU fails.
bool append_icu_lower(std::string& out, std::string_view text) {
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  return U_SUCCESS(status);
}

std::string icu_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (!append_icu_lower(out, text)) return std::string(text);
  return out;
}

// Whether the two bytes at `at` are a letter of the basic Cyrillic block (U+0400 to U+045F),
// whose lower-case forms are one fixed step away and never depend on the letters around them.
bool is_basic_cyrillic(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead != 0xD0 && lead != 0xD1) return false;
  if (at + 1 >= text.size()) return false;
  const auto next = static_cast<unsigned char>(text[at + 1]);
  return next >= 0x80 && (lead == 0xD0 ? next <= 0xBF : next <= 0x9F);
}

void append_basic_cyrillic_lower(std::string& out, unsigned char lead, unsigned char next) {
  if (lead == 0xD0 && next < 0x90) {  // U+0400..U+040F -> U+0450..U+045F
    out += '\xD1';
    out += static_cast<char>(next + 0x10);
  } else if (lead == 0xD0 && next < 0xA0) {  // U+0410..U+041F -> U+0430..U+043F
    out += '\xD0';
    out += static_cast<char>(next + 0x20);
  } else if (lead == 0xD0 && next < 0xB0) {  // U+0420..U+042F -> U+0440..U+044F
    out += '\xD1';
    out += static_cast<char>(next - 0x20);
  } else {  // already lower case
    out += static_cast<char>(lead);
    out += static_cast<char>(next);
  }
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  // Only the final sigma's mapping depends on the letters around it: text with a capital sigma
  // is mapped whole.
  if (text.find("\xCE\xA3") != std::string_view::npos) return icu_lower(text);
  // Most runbook text is ASCII, with some Cyrillic: those letters are mapped here, byte by byte
  // and pair by pair, and only the other runs of non-ASCII text go through the full mapping.
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      const auto run = ascii_prefix(text.substr(pos));
      const auto from = out.size();
      out.append(text.data() + pos, run);
      for (auto i = from; i < out.size(); ++i) {
        if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
      }
      pos += run;
    } else if (is_basic_cyrillic(text, pos)) {
      append_basic_cyrillic_lower(out, byte, static_cast<unsigned char>(text[pos + 1]));
      pos += 2;
    } else {
      auto end = pos + 1;
      while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
      if (!append_icu_lower(out, text.substr(pos, end - pos))) return icu_lower(text);
      pos = end;
    }
  }
  return out;
}

bool is_unicode_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  const auto code_point = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(code_point);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace tessak
