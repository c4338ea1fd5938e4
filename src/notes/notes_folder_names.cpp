#include "notes/notes_folder_names.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "common/free_name.hpp"
#include "common/path_parts.hpp"

namespace tessak {

bool entry_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

Result<std::filesystem::path> unique_child_path(const std::filesystem::path& candidate) {
  const auto parent = candidate.parent_path();
  const std::string name = candidate.filename().native();
  const std::string_view stem = name_stem(name);
  const auto extension = name_extension(name);
  return first_free_name(
      parent,
      [&](unsigned n) {
        if (n == 0) return candidate;
        return parent / (extension ? fmt::format("{} {}.{}", stem, n, *extension) : fmt::format("{} {}", stem, n));
      },
      [](const std::filesystem::path& path) { return !entry_exists(path); });
}

Result<std::string> unique_dashed_id(const std::filesystem::path& folder, std::string_view base,
                                     std::string_view suffix) {
  const auto id_of = [&](unsigned n) { return n == 0 ? std::string(base) : fmt::format("{}-{}", base, n); };
  const auto file = TRY(first_free_name(
      folder, [&](unsigned n) { return folder / (id_of(n) + std::string(suffix)); },
      [](const std::filesystem::path& path) { return !entry_exists(path); }));
  const std::string name = file.filename().native();
  return name.substr(0, name.size() - suffix.size());
}

}  // namespace tessak
