#include "common/utf8.hpp"


#include <fmt/format.h>

#include "common/unicode.hpp"

namespace tessak {

std::optional<std::string> utf8_error(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto [valid, needed] = utf8_prefix(text.substr(i));
    if (valid == needed) {
      i += needed;
      continue;
    }
    // Cut off by the end of the text: what is there could still be completed.
    if (valid > 0 && i + valid == text.size()) {
      return fmt::format("incomplete utf-8 byte sequence from index {}", i);
    }
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", valid == 0 ? 1 : valid, i);
  }
  return std::nullopt;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Continuation bytes add nothing; a four-byte sequence's first byte counts a surrogate pair.
    units += (byte & 0xC0) != 0x80;
    units += byte >= 0xF0;
  }
  return units;
}

}  // namespace tessak
