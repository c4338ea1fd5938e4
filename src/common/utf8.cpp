#include "common/utf8.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "common/unicode_text.hpp"

namespace tessak {
namespace {

// Length of the valid sequence starting at `i`, or the length of the maximal invalid prefix
// as a negative number (at least 1), or 0 when the text ends inside a sequence that could
// still be completed.
int sequence_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b0 = byte(i);
  if (b0 < 0x80) return 1;
  int need;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const std::uint8_t b = byte(i + k);
    const std::uint8_t low = k == 1 ? lo : 0x80;
    const std::uint8_t high = k == 1 ? hi : 0xBF;
    if (b < low || b > high) return -k;
  }
  return need + 1;
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const int n = sequence_length(text, i);
    if (n == 0) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
    if (n < 0) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", -n, i);
    i += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::string_view trim_white_space(std::string_view text) { return trim_unicode_white_space(text); }

}  // namespace tessak
