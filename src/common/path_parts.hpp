#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessak {

// Paths arrive as text from the page and are taken apart the way people read them: trailing
// separators and "." components do not count, and a path that ends in ".." or is a bare root
// has no final name.

// The final name of the path; none when it has none.
std::optional<std::string> final_name(const std::filesystem::path& path);

// The parent folder and the final name; none when either is missing. A bare name's parent is
// the empty path.
std::optional<std::pair<std::filesystem::path, std::string>> split_final_name(const std::filesystem::path& path);

// The text after the last "." of a name; none when there is no ".", or when the name's only
// "." is its first character (".md" is a hidden name, not an extension).
std::optional<std::string_view> name_extension(std::string_view name);
// The name without its extension and the "." before it.
std::string_view name_stem(std::string_view name);

// The text without the "/" and "\" characters at either end; inner separators stay.
std::string trim_path_separators(std::string_view text);

// Whether the path's final name ends in ".md" or ".markdown", in any letter case.
bool is_markdown_path(const std::filesystem::path& path);
// The same for a bare file name.
bool is_markdown_name(std::string_view name);

}  // namespace tessak
