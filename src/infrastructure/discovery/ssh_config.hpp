#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tessak {

struct SshConfigLine {
  std::string_view keyword;  // as written; compare after ASCII lower-casing
  std::string_view value;
};

// The keyword and value of one configuration line; nothing for blank lines, comments and
// lines that lack either part.
std::optional<SshConfigLine> split_ssh_config_line(std::string_view line);

// Whole-name match of valid UTF-8 text: "?" is one character, "*" any run of characters.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The files one Include argument names.
std::vector<std::filesystem::path> resolve_include_pattern(std::string_view pattern,
                                                           const std::optional<std::filesystem::path>& home);

// Adds `path` and, depth first, the files it includes; at most ten levels of includes, and
// each path once, so include cycles end.
void collect_ssh_config_files(const std::filesystem::path& path, std::vector<std::filesystem::path>& files,
                              int depth, const std::optional<std::filesystem::path>& home);

// Path equality by components, without touching the disk: "a//b/./c" equals "a/b/c".
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

bool equals_ascii_lowercase(std::string_view text, std::string_view lowercase);

}  // namespace tessak
