#include "notes/notes_folder_files.hpp"

#include <cerrno>
#include <sys/stat.h>

#include <algorithm>

#include "common/folder_listing.hpp"
#include "common/path_parts.hpp"
#include "common/real_path.hpp"
#include "common/rooted_files.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

void collect_notes(const std::filesystem::path& folder, const std::string& prefix, std::vector<std::string>& out) {
  auto names = list_folder_names(folder);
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

namespace {

// Where the folder really is, each piece checked in turn; none when a piece is missing and
// nothing may be created.
Result<std::optional<std::filesystem::path>> settle_notes_subfolder(const std::filesystem::path& notes_root,
                                                                 const std::filesystem::path& relative,
                                                                 std::string_view outside_text, bool create) {
  auto real = notes_root;
  for (const auto& piece : relative) {
    const auto next = real / piece;
    struct stat own {};
    if (::lstat(next.c_str(), &own) != 0) {
      if (errno != ENOENT) return fail(app_error_from_errno(errno));
      if (!create) return std::optional<std::filesystem::path>{};
      TRY_STATUS(create_folders_below(notes_root, relative_below(notes_root, next)));
      real = next;
    } else if (S_ISLNK(own.st_mode)) {
      std::error_code ec;
      auto target = std::filesystem::canonical(next, ec);
      if (ec || !path_is_within(target, notes_root)) return fail(AppError::other(std::string(outside_text)));
      if (!std::filesystem::is_directory(target, ec)) return fail(app_error_from_errno(ENOTDIR));
      real = std::move(target);
    } else if (S_ISDIR(own.st_mode)) {
      real = next;
    } else {
      return fail(app_error_from_errno(ENOTDIR));
    }
  }
  return std::optional(std::move(real));
}

}  // namespace

Result<std::filesystem::path> notes_subfolder(const std::filesystem::path& notes_root,
                                           const std::filesystem::path& relative, std::string_view outside_text) {
  return std::move(*TRY(settle_notes_subfolder(notes_root, relative, outside_text, true)));
}

Result<std::optional<std::filesystem::path>> existing_notes_subfolder(const std::filesystem::path& notes_root,
                                                                   const std::filesystem::path& relative,
                                                                   std::string_view outside_text) {
  return settle_notes_subfolder(notes_root, relative, outside_text, false);
}

Result<std::string> read_notes_text(const std::filesystem::path& notes_root, const std::filesystem::path& inside) {
  const auto relative = relative_below(notes_root, inside);
  if (relative.empty()) return fail(app_error_from_errno(EISDIR));
  auto text = TRY(read_file_below(notes_root, relative, kMaxDocumentFileBytes));
  if (!text) return fail(app_error_from_errno(ENOENT));
  if (!is_valid_utf8(*text)) return fail(AppError::io("stream did not contain valid UTF-8"));
  return std::move(*text);
}

Status write_notes_file(const std::filesystem::path& notes_root, const std::filesystem::path& inside,
                        std::string_view content, std::optional<mode_t> mode) {
  return replace_file_below(notes_root, relative_below(notes_root, inside), content, mode);
}

std::optional<std::string> modification_time_text(const struct stat& info) { return file_time_text(info.st_mtim); }

std::optional<std::string> modification_time_text(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return file_time_text(info.st_mtim);
}

std::vector<std::string> notes_inside_folder(const std::filesystem::path& folder) {
  std::vector<std::string> notes;
  collect_notes(folder, "", notes);
  std::sort(notes.begin(), notes.end());
  return notes;
}

}  // namespace tessak
