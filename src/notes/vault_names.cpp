/*
 * Decides whether a path names a Markdown note and picks free names in a folder by appending a
 * growing number, probing each candidate with lstat so that a dangling symbolic link also counts
 * as taken.
 */
#include "notes/vault_names.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "common/ascii.hpp"
#include "common/utf8.hpp"
#include "common/path_parts.hpp"

namespace tessak {

bool is_markdown_path(const std::filesystem::path& path) {
  const auto name = final_name(path);
  if (!name) return false;
  const auto extension = name_extension(*name);
  // A name without an extension, or with one that is not valid UTF-8, is never Markdown.
  if (!extension || utf8_error(*extension)) return false;
  return equals_ignoring_ascii_case(*extension, "md") || equals_ignoring_ascii_case(*extension, "markdown");
}

bool entry_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::filesystem::path unique_child_path(const std::filesystem::path& candidate) {
  if (!entry_exists(candidate)) return candidate;
  const auto parent = candidate.parent_path();
  const std::string name = candidate.filename().native();
  const std::string_view stem = name_stem(name);
  const auto extension = name_extension(name);
  for (unsigned long long n = 1;; ++n) {
    // With "Plan.md" taken, this tries "Plan 1.md", then "Plan 2.md"; a name without an extension
    // gets just " 1".
    auto numbered = extension ? fmt::format("{} {}.{}", stem, n, *extension) : fmt::format("{} {}", stem, n);
    auto path = parent / numbered;
    if (!entry_exists(path)) return path;
  }
}

std::string unique_dashed_id(const std::filesystem::path& folder, std::string_view base, std::string_view suffix) {
  std::string id(base);
  // For base "note" and suffix ".md", this tries "note.md", then "note-1.md", and so on; the
  // returned id leaves out the suffix.
  for (unsigned long long n = 1; entry_exists(folder / (id + std::string(suffix))); ++n) {
    id = fmt::format("{}-{}", base, n);
  }
  return id;
}

}  // namespace tessak
