#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tessak {

// A string that can be a template argument (`Thing<"name">`), for names that the compiler
// resolves: a command's row in the table, an argument's key in the row.
template <std::size_t N>
struct FixedString {
  char chars[N] = {};

  constexpr FixedString(const char (&text)[N]) { std::copy_n(text, N, chars); }
  // From a name held in constant data; N counts the closing NUL.
  constexpr explicit FixedString(std::string_view text) { std::copy_n(text.data(), N - 1, chars); }

  constexpr std::string_view view() const { return {chars, N - 1}; }
};

}  // namespace tessak
