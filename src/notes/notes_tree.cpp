#include "notes/notes_tree.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "common/folder_listing.hpp"
#include "common/unicode_case.hpp"
#include "common/utf8.hpp"
#include "notes/vault_files.hpp"
#include "notes/vault_names.hpp"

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

json::Json NoteEntry::to_json() const {
  json::Json out = json::Json::object();
  out["name"] = name;
  out["path"] = path;
  out["isDir"] = is_dir;
  out["children"] = notes_tree_json(children);
  out["modified"] = modified ? json::Json(*modified) : json::Json(nullptr);
  return out;
}

json::Json notes_tree_json(const std::vector<NoteEntry>& entries) {
  json::Json out = json::Json::array();
  for (const auto& entry : entries) out.push_back(entry.to_json());
  return out;
}

Result<std::vector<NoteEntry>> walk_notes_tree(const std::filesystem::path& folder) {
  std::vector<NoteEntry> entries;
  for (const auto& raw_name : TRY(list_folder_names(folder))) {
    std::string name = to_valid_utf8(raw_name);
    if (name.starts_with('.')) continue;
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
  sort_entries(entries);
  return entries;
}

}  // namespace tessak
