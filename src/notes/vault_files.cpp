/*
 * Writes vault files atomically, formats modification times, and lists the Markdown notes below a
 * folder. notes_inside_folder recurses through collect_notes, which looks at each entry with
 * lstat, so links are neither entered nor listed, and then sorts the relative paths.
 */
#include "notes/vault_files.hpp"

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>

#include "common/files.hpp"
#include "common/folder_listing.hpp"
#include "common/time.hpp"
#include "notes/vault_names.hpp"

namespace tessak {
namespace {

void collect_notes(const std::filesystem::path& folder, const std::string& prefix, std::vector<std::string>& out) {
  auto names = list_folder_names(folder);
  // A folder that cannot be listed adds nothing rather than failing the whole collection.
  if (!names) return;
  for (const auto& name : *names) {
    if (name.starts_with('.')) continue;
    const auto path = folder / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) collect_notes(path, prefix + name + "/", out);
    else if (S_ISREG(info.st_mode) && is_markdown_path(path)) out.push_back(prefix + name);
  }
}

}  // namespace

Status write_vault_file(const std::filesystem::path& path, std::string_view content, std::optional<mode_t> mode) {
  struct stat folder {};
  // stat follows links, so a parent that is a link to a folder passes; a missing parent fails with
  // its errno before write_file_atomic is called.
  if (::stat(path.parent_path().c_str(), &folder) != 0) return fail(app_error_from_errno(errno));
  if (!S_ISDIR(folder.st_mode)) return fail(app_error_from_errno(ENOTDIR));
  return write_file_atomic(path, content, mode);
}

std::string modification_time_text(const struct stat& info) {
  const auto since_epoch = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return format_rfc3339(SystemTime(since_epoch));
}

std::optional<std::string> modification_time_text(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return modification_time_text(info);
}

std::vector<std::string> notes_inside_folder(const std::filesystem::path& folder) {
  std::vector<std::string> notes;
  collect_notes(folder, "", notes);
  // Plain byte order, so "B.md" comes before "a.md".
  std::sort(notes.begin(), notes.end());
  return notes;
}

}  // namespace tessak
