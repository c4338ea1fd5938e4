#include "notes/notes_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/files.hpp"
#include "common/path_parts.hpp"
#include "common/rooted_files.hpp"
#include "common/unicode_case.hpp"
#include "common/utf8.hpp"
#include "notes/notes_folder_files.hpp"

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

// The text of `folder / name` as path_text gives it: the folder's text is valid UTF-8 already,
// and the "/" between them ends any sequence, so each side can be made valid on its own.
std::string child_path_text(const std::string& folder_text, const std::string& name_text) {
  std::string text;
  text.reserve(folder_text.size() + 1 + name_text.size());
  text += folder_text;
  if (!folder_text.ends_with('/')) text += '/';
  text += name_text;
  return text;
}

// The own status of an entry, never following a link; none when it cannot be read.
std::optional<struct stat> own_status(int folder_fd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info;
}

// Each folder is listed and its sub-folders opened through its own descriptor, never through
// a link; the listing's own word on an entry's type spares the status call for folders and
// for files that are no notes, so that only notes are asked for their times.
Result<std::vector<NoteEntry>> walk_open_folder(int folder_fd, const std::string& folder_text) {
  std::vector<NoteEntry> entries;
  bool write_leftovers = false;
  for (const auto& entry : TRY(list_open_folder(folder_fd))) {
    const std::string& name = entry.name;
    if (name.starts_with('.')) {
      write_leftovers = write_leftovers || is_atomic_write_temp_name(name);
      continue;
    }
    bool is_folder = entry.type == RootedEntryType::Folder;
    std::optional<struct stat> now;
    if (!is_folder) {
      if (!is_markdown_name(name)) continue;
      now = own_status(folder_fd, name);
      if (!now) continue;
      is_folder = S_ISDIR(now->st_mode);
    }
    auto name_text = to_valid_utf8(name);
    auto path = child_path_text(folder_text, name_text);
    if (is_folder) {
      auto sub = open_sub_folder(folder_fd, name);
      // An entry whose own metadata cannot be read (no search permission on this folder) is
      // passed over, as any such entry; a folder that can be seen but not opened fails the tree.
      if (!sub && !own_status(folder_fd, name)) continue;
      if (!sub) return fail(std::move(sub.error()));
      if (*sub) {
        auto children = TRY(walk_open_folder((*sub)->get(), path));
        entries.push_back({std::move(name_text), std::move(path), true, std::move(children), std::nullopt});
        continue;
      }
      // No folder any more (swapped for a link or a file, or gone): taken as it is now, and
      // passed over when it changed back meanwhile.
      if (!is_markdown_name(name)) continue;
      now = own_status(folder_fd, name);
      if (!now || S_ISDIR(now->st_mode)) continue;
    }
    entries.push_back({std::move(name_text), std::move(path), false, {}, modification_time_text(*now)});
  }
  // Temporary files of saves cut short (a kill, a crash) are found where the tree looks anyway.
  if (write_leftovers) remove_stale_write_temps_in(folder_fd);
  sort_entries(entries);
  return entries;
}

}  // namespace

Result<std::vector<NoteEntry>> walk_notes_tree(const RootFolder& folder) {
  return walk_open_folder(folder.fd(), path_text(folder.path()));
}

std::size_t compact_text_size_hint(const std::vector<NoteEntry>& entries) {
  // {"name":"","path":"","isDir":false,"children":[],"modified":null} and a comma
  constexpr std::size_t kFixed = 66;
  std::size_t size = 2;
  for (const auto& entry : entries) {
    size += kFixed + entry.name.size() + entry.path.size() + (entry.modified ? entry.modified->size() + 2 : 0) +
            compact_text_size_hint(entry.children);
  }
  return size;
}

}  // namespace tessak
