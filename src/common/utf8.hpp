#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/unicode.hpp"
#include "common/unicode_text.hpp"

namespace tessak {

// Why `text` is not valid UTF-8, worded as "invalid utf-8 sequence of 1 bytes from index 3"
// or "incomplete utf-8 byte sequence from index 3"; none when it is valid.
std::optional<std::string> utf8_error(std::string_view text);

// How many UTF-16 code units (the length of a JavaScript string) valid UTF-8 `text` makes:
// one per character, two for a character beyond the Basic Multilingual Plane.
std::size_t utf16_length(std::string_view text);

// True when nothing but Unicode white space is left after trimming.
inline bool is_blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

// A path as text for people and JSON records, bytes that are not UTF-8 replaced by U+FFFD.
inline std::string path_text(const std::filesystem::path& path) { return to_valid_utf8(path.native()); }

}  // namespace tessak
