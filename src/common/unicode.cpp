/*
 * Checks, measures and repairs UTF-8 bytes and encodes code points into them. utf8_prefix is the
 * shared decoder: utf8_sequence_length, utf8_unfinished_tail and to_valid_utf8 compare its valid
 * and needed counts. ascii_prefix gives is_ascii and to_valid_utf8 a word-at-a-time path for
 * ASCII.
 */
#include "common/unicode.hpp"

#include <cstdint>
#include <cstring>

namespace tessak {

// Chooses the shortest form by range and puts 6 bits in each continuation byte: U+20AC becomes E2
// 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

Utf8Prefix utf8_prefix(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, 1};
  std::size_t needed;
  // The second byte's range narrows after E0, ED, F0 and F4 to shut out overlong forms, surrogates
  // and values above U+10FFFF; C0, C1, F5 to FF and continuation bytes start nothing.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1};
  }
  std::size_t valid = 1;
  for (std::size_t i = 1; i < needed; ++i) {
    // Running out of bytes ends the prefix early, so valid < needed marks a cut-short sequence as
    // well as a broken one.
    if (i >= bytes.size()) break;
    const unsigned char b = byte(i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) break;
    ++valid;
  }
  return {valid, needed};
}

std::size_t utf8_sequence_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto p = utf8_prefix(bytes);
  return p.valid == p.needed ? p.needed : 0;
}

std::size_t utf8_unfinished_tail(std::string_view bytes) {
  // Tries the last 1, 2 and 3 bytes as a start: text ending E2 82 fails as the lone 82, then reads
  // as 2 valid of 3 needed, giving 2.
  for (std::size_t count = 1; count <= 3 && count <= bytes.size(); ++count) {
    const auto p = utf8_prefix(bytes.substr(bytes.size() - count));
    if (p.valid == count && p.needed > count) return count;
  }
  return 0;
}

std::size_t ascii_prefix(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = 0;
  // memcpy reads eight bytes with no alignment or aliasing limit; a word with a high bit set
  // leaves the byte loop below to find the exact byte.
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if (word & kHighBits) break;
  }
  while (i < bytes.size() && !(static_cast<unsigned char>(bytes[i]) & 0x80)) ++i;
  return i;
}

bool is_ascii(std::string_view bytes) { return ascii_prefix(bytes) == bytes.size(); }

std::string to_valid_utf8(std::string_view bytes) {
  // Terminal output is mostly ASCII: such a chunk is valid as it stands.
  if (is_ascii(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto p = utf8_prefix(bytes.substr(i));
    if (p.valid == p.needed) {
      out.append(bytes.substr(i, p.needed));
      i += p.needed;
    } else {
      out += "\xEF\xBF\xBD";
      // Skips the maximal subpart, at least one byte: E2 82 41 gives one U+FFFD for E2 82 and
      // keeps the 41.
      i += p.valid == 0 ? 1 : p.valid;
    }
  }
  return out;
}

}  // namespace tessak
