#include "notes/notes_tree.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "common/files.hpp"
#include "common/folder_listing.hpp"
#include "common/path_parts.hpp"
#include "common/rooted_files.hpp"
#include "common/unicode_case.hpp"
#include "common/utf8.hpp"
#include "notes/vault_files.hpp"

namespace tessak {
namespace {

void sort_entries(std::vector<NoteEntry>& entries) {
  std::vector<std::pair<std::string, NoteEntry>> keyed;
  keyed.reserve(entries.size());
  for (auto& entry : entries) keyed.emplace_back(unicode_lower(entry.name), std::move(entry));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.is_dir != b.second.is_dir) return a.second.is_dir;
    return a.first < b.first;
  });
  entries.clear();
  for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
}

}  // namespace

Result<std::vector<NoteEntry>> walk_notes_tree(const std::filesystem::path& folder) {
  std::vector<NoteEntry> entries;
  bool write_leftovers = false;
  for (const auto& raw_name : TRY(list_folder_names(folder))) {
    std::string name = to_valid_utf8(raw_name);
    if (name.starts_with('.')) {
      write_leftovers = write_leftovers || is_atomic_write_temp_name(raw_name);
      continue;
    }
    const auto path = folder / raw_name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      auto children = TRY(walk_notes_tree(path));
      entries.push_back({std::move(name), path_text(path), true, std::move(children), std::nullopt});
    } else if (is_markdown_path(path)) {
      entries.push_back({std::move(name), path_text(path), false, {}, modification_time_text(info)});
    }
  }
  // Temporary files of saves cut short (a kill, a crash) are found where the tree looks anyway.
  if (write_leftovers) remove_stale_write_temps_below(folder, {});
  sort_entries(entries);
  return entries;
}

}  // namespace tessak
