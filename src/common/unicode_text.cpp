/*
 * Classifies, decodes and trims UTF-8 text by the Unicode White_Space property. decode_code_point
 * turns the sequence that utf8_sequence_length measures into a code point, and decode_utf8 and
 * unicode_white_space_prefix build on it. The trim and split functions step through text forwards
 * with unicode_white_space_prefix and backwards with white_space_suffix_start. Every function
 * returns views into its input or fresh values and keeps no state.
 */
#include "common/unicode_text.hpp"

#include <cstdint>

#include "common/unicode.hpp"

namespace tessak {
namespace {

// The start of the white-space character that ends at `end`, or `end` when there is none.
std::size_t white_space_suffix_start(std::string_view text, std::size_t end) {
  // White-space characters are at most three bytes long.
  for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
    // Steps back one byte at a time past continuation bytes to a lead byte, and the character
    // counts only if its white-space prefix reaches exactly `end`. For U+3000 (E3 80 80), lengths
    // 1 and 2 land on 0x80 and are skipped, length 3 lands on E3 and the prefix is 3, so the start
    // is end - 3.
    const std::size_t start = end - length;
    if ((static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) continue;
    // The first lead byte found settles it: if its character is not white space, or does not end
    // exactly at `end`, no earlier start can end there either.
    return unicode_white_space_prefix(text.substr(start, length)) == length ? start : end;
  }
  return end;
}

}  // namespace

char32_t decode_code_point(std::string_view bytes, std::size_t& length) {
  length = utf8_sequence_length(bytes);
  // When no well-formed sequence starts here, 0 comes back with `length` 0. Callers must test
  // `length` rather than the value, since U+0000 also decodes to 0.
  if (length == 0) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  switch (length) {
    case 1: return byte(0);
    // Each case masks off the lead byte's length marker and appends six bits per continuation
    // byte; for example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    case 2: return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (char32_t{byte(0)} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (char32_t{byte(0)} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 | (char32_t{byte(2)} & 0x3F) << 6 |
             (byte(3) & 0x3F);
  }
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    // Most text is mostly ASCII: a run of it is passed over eight bytes at a time.
    if (static_cast<std::uint8_t>(bytes[pos]) < 0x80) {
      pos += ascii_prefix(bytes.substr(pos));
      continue;
    }
    const std::size_t length = utf8_sequence_length(bytes.substr(pos));
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::optional<std::vector<char32_t>> decode_utf8(std::string_view text) {
  std::vector<char32_t> code_points;
  // No text decodes to more code points than it has bytes, so this one reservation is enough.
  code_points.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 0;
    const char32_t c = decode_code_point(text.substr(pos), length);
    if (length == 0) return std::nullopt;
    code_points.push_back(c);
    pos += length;
  }
  return code_points;
}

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

std::size_t unicode_white_space_prefix(std::string_view text) {
  if (text.empty()) return 0;
  // Most text is ASCII, which needs no decoding.
  if (const auto first = static_cast<std::uint8_t>(text.front()); first < 0x80)
    return first == ' ' || (first >= 0x09 && first <= 0x0D) ? 1 : 0;
  // Non-ASCII bytes are decoded; an ill-formed sequence yields length 0 and so counts as no white
  // space.
  std::size_t length = 0;
  const char32_t c = decode_code_point(text, length);
  return length > 0 && is_unicode_white_space(c) ? length : 0;
}

std::string_view trim_start_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = unicode_white_space_prefix(text.substr(begin));
    if (length == 0) break;
    begin += length;
  }
  return text.substr(begin);
}

std::string_view trim_end_unicode_white_space(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = white_space_suffix_start(text, end);
    if (start == end) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_unicode_white_space(std::string_view text) {
  return trim_end_unicode_white_space(trim_start_unicode_white_space(text));
}

std::vector<std::string_view> split_unicode_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < text.size()) {
    const std::size_t space = unicode_white_space_prefix(text.substr(pos));
    if (space > 0) {
      if (word_start != std::string_view::npos) {
        words.push_back(text.substr(word_start, pos - word_start));
        word_start = std::string_view::npos;
      }
      pos += space;
    } else {
      if (word_start == std::string_view::npos) word_start = pos;
      const std::size_t length = utf8_sequence_length(text.substr(pos));
      // A byte that starts no valid sequence is taken into the word alone, which keeps `pos`
      // moving.
      pos += length == 0 ? 1 : length;
    }
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

}  // namespace tessak
