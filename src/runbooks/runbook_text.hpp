#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessak {

// The lines of a text split at LF, each without a trailing CR; a final line feed gives no
// empty last line, and empty text has no lines.
std::vector<std::string_view> text_lines(std::string_view text);

// The pieces between any of the separators, empty ones included: "a//b" gives "a", "", "b".
std::vector<std::string_view> split_any(std::string_view text, std::string_view separators);

// The text without every leading (or trailing) occurrence of `c`.
std::string_view strip_leading(std::string_view text, char c);
std::string_view strip_trailing(std::string_view text, char c);

// The first `count` characters (Unicode scalar values) of valid UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count);

}  // namespace tessak
