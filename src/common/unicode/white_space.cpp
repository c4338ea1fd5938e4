/*
 * Finds, trims and splits on characters with the Unicode White_Space property, in text that must
 * be valid UTF-8. decode_at reads only the one- to three-byte forms that white space uses.
 * unicode_white_space_prefix tests the character at the front, and white_space_suffix_start walks
 * back to test the one at the end. Trimming uses both; splitting uses the front test and steps
 * byte by byte through words.
 */
#include "common/unicode/white_space.hpp"

#include <array>
#include <cstdint>

namespace tessak {

bool is_unicode_white_space(char32_t c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  if (c >= 0x2000 && c <= 0x200A) return true;
  switch (c) {
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return false;
  }
}

namespace {

// Every white-space character is at most three bytes long in UTF-8.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  // Continuation bytes are taken as they stand, since the text must be valid UTF-8; a lead whose
  // sequence would run past the end falls through to U+FFFD.
  if ((lead & 0xE0) == 0xC0 && pos + 1 < text.size()) {
    length = 2;
    return (char32_t{lead} & 0x1F) << 6 | (byte(1) & 0x3F);
  }
  if ((lead & 0xF0) == 0xE0 && pos + 2 < text.size()) {
    length = 3;
    // E3 80 80 gives 3 << 12 with two zero payloads: U+3000, the ideographic space.
    return (char32_t{lead} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 | (byte(2) & 0x3F);
  }
  // Four-byte leads, stray continuation bytes and cut-short sequences read as one byte of U+FFFD,
  // which is not white space.
  length = 1;
  return 0xFFFD;
}

// The start of the white-space character that ends at `end`, or `end` when there is none.
std::size_t white_space_suffix_start(std::string_view text, std::size_t end) {
  for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
    const std::size_t start = end - length;
    // Skips continuation bytes back to the lead, and the first lead decides. For "a" then E3 80 80
    // with end 4, lengths 1 and 2 skip, and length 3 decodes U+3000 at index 1 and returns 1.
    if ((static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) continue;
    std::size_t decoded = 0;
    const char32_t c = decode_at(text, start, decoded);
    // The lead must decode to exactly the bytes up to `end`; otherwise it is not the last
    // character.
    if (decoded == length && is_unicode_white_space(c)) return start;
    return end;
  }
  return end;
}

}  // namespace

std::size_t unicode_white_space_prefix(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t length = 0;
  const char32_t c = decode_at(text, 0, length);
  return is_unicode_white_space(c) ? length : 0;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = unicode_white_space_prefix(text.substr(begin));
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = text.size();
  // Stops at `begin`, so text made only of white space trims to empty.
  while (end > begin) {
    const std::size_t start = white_space_suffix_start(text, end);
    if (start == end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_unicode_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < text.size()) {
    const std::size_t length = unicode_white_space_prefix(text.substr(pos));
    if (length > 0) {
      if (word_start != std::string_view::npos) {
        words.push_back(text.substr(word_start, pos - word_start));
        word_start = std::string_view::npos;
      }
      pos += length;
    } else {
      // A continuation byte never decodes as white space, so stepping one byte at a time never
      // splits a character.
      if (word_start == std::string_view::npos) word_start = pos;
      ++pos;
    }
  }
  // Runs of white space leave no empty words, and empty or all-white text gives none.
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

}  // namespace tessak
