#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tessak {

bool is_valid_utf8(std::string_view bytes);

// Decodes the well-formed sequence at the start of `bytes`; `length` is set to its byte
// length, 0 when there is none.
char32_t decode_code_point(std::string_view bytes, std::size_t& length);

// The code points of valid UTF-8 text; nothing when the text is not valid.
std::optional<std::vector<char32_t>> decode_utf8(std::string_view text);

// The Unicode White_Space property (tab to carriage return, space, NEL, no-break spaces,
// the typographic spaces, line and paragraph separators, ideographic space).
bool is_unicode_white_space(char32_t c);

// Trim and split on Unicode white space; bytes that are not valid UTF-8 count as text.
std::string_view trim_unicode_white_space(std::string_view text);
std::string_view trim_start_unicode_white_space(std::string_view text);
std::string_view trim_end_unicode_white_space(std::string_view text);
std::vector<std::string_view> split_unicode_white_space(std::string_view text);

// The byte length of the white-space character at the start of `text`, or 0 when `text`
// does not start with one.
std::size_t unicode_white_space_prefix(std::string_view text);

}  // namespace tessak
