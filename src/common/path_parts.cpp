/*
 * Takes path text apart on '/' as plain text: split_final_name strips trailing separators and "."
 * components, then cuts at the last separator, and final_name and is_markdown_path build on it.
 * The extension helpers work on bare names, and trim_path_separators also drops backslashes at
 * either end.
 */
#include "common/path_parts.hpp"

#include "common/ascii.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

// The path's text without trailing separators and trailing "." components, keeping a lone
// root.
std::string_view without_trailing_noise(std::string_view text) {
  while (text.size() > 1) {
    if (text.back() == '/') {
      text.remove_suffix(1);
    } else if (text.ends_with("/.")) {
      text.remove_suffix(2);
      // "/." shrinks to empty, so the root is put back; "a//." loses "/." and then its last '/' to
      // become "a".
      if (text.empty()) text = "/";
    } else {
      break;
    }
  }
  return text;
}

}  // namespace

std::optional<std::pair<std::filesystem::path, std::string>> split_final_name(const std::filesystem::path& path) {
  const std::string_view text = without_trailing_noise(path.native());
  const auto slash = text.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  if (slash == std::string_view::npos) return std::pair{std::filesystem::path(), std::string(name)};
  std::string_view parent = text.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  if (parent.empty()) parent = "/";
  return std::pair{std::filesystem::path(std::string(parent)), std::string(name)};
}

std::optional<std::string> final_name(const std::filesystem::path& path) {
  auto parts = split_final_name(path);
  if (!parts) return std::nullopt;
  return std::move(parts->second);
}

std::optional<std::string_view> name_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  // A dot at index 0 marks a hidden name, so ".md" has no extension, while "a.tar.gz" gives "gz"
  // and "a." gives an empty one.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::string_view name_stem(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

bool is_markdown_name(std::string_view name) {
  const auto extension = name_extension(name);
  // An extension that is not valid UTF-8 is refused before the ASCII case-insensitive comparisons.
  if (!extension || utf8_error(*extension)) return false;
  return equals_ignoring_ascii_case(*extension, "md") || equals_ignoring_ascii_case(*extension, "markdown");
}

bool is_markdown_path(const std::filesystem::path& path) {
  const auto name = final_name(path);
  return name && is_markdown_name(*name);
}

std::string trim_path_separators(std::string_view text) {
  const auto is_separator = [](char c) { return c == '/' || c == '\\'; };
  while (!text.empty() && is_separator(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_separator(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace tessak
