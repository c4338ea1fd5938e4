#pragma once

#include <string_view>
#include <vector>

namespace tessak {

// The Unicode White_Space property (tab to carriage return, space, NEL, no-break spaces,
// the typographic spaces, line and paragraph separators, ideographic space).
bool is_unicode_white_space(char32_t c);

// Trim and split on Unicode white space; the text must be valid UTF-8.
std::string_view trim_unicode_white_space(std::string_view text);
std::vector<std::string_view> split_unicode_white_space(std::string_view text);

// The byte length of the white-space character at the start of `text`, or 0 when `text`
// does not start with one.
std::size_t unicode_white_space_prefix(std::string_view text);

}  // namespace tessak
