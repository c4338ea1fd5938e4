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

}  // namespace tessak
