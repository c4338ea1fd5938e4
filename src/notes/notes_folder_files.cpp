/*
 * Reaches folders and files below the notes root by descriptor, one path piece at a time, never by
 * a path resolved from the top. settle_notes_subfolder does the piece-by-piece walk for both
 * notes_subfolder, which creates missing pieces, and existing_notes_subfolder, which does not, and
 * it hands link pieces to folder_linked_inside. Reads and writes turn a canonical path into one
 * relative to the root and use the rooted_files helpers. A new file is written, then named, and
 * its folder descriptor and identity are kept so take_back can remove it later.
 */
#include "notes/notes_folder_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "common/free_name.hpp"
#include "common/path_parts.hpp"
#include "common/planted_links.hpp"
#include "common/real_path.hpp"
#include "common/rooted_files.hpp"
#include "common/time.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"
#include "notes/notes_folder_names.hpp"

namespace tessak {
namespace {

// Walks a folder recursively and appends each Markdown file as prefix plus name. A listing or
// subfolder that cannot be opened is skipped silently, and entries that are neither folders nor
// files are ignored. Only the top folder's opening, done by the caller, can fail the whole walk.
void collect_notes(int folder_fd, const std::string& prefix, std::vector<std::string>& out) {
  const auto entries = list_open_folder(folder_fd);
  if (!entries) return;
  for (const auto& entry : *entries) {
    if (entry.name.starts_with('.')) continue;
    if (entry.type == RootedEntryType::Folder) {
      const auto sub = open_sub_folder(folder_fd, entry.name);
      if (sub && *sub) collect_notes((*sub)->get(), prefix + entry.name + "/", out);
    } else if (entry.type == RootedEntryType::File && is_markdown_name(entry.name)) {
      out.push_back(prefix + entry.name);
    }
  }
}

// The folder a link among the pieces leads to, when that lies inside the notes folder: opened
// through the link once, and judged by where the kernel says that opening led.
Result<RootFolder> folder_linked_inside(const RootFolder& notes_root, const RootFolder& at, const std::string& name,
                                        std::string_view outside_text) {
  // Both ways a link can fail to reach inside the notes folder, opening nowhere or leading
  // outside, give the same Other error with the caller's text.
  const auto outside = [&] { return fail(AppError::other(std::string(outside_text))); };
  // O_PATH without O_NOFOLLOW follows the link once. Every later check works on this descriptor,
  // so the link cannot be resolved a second time to somewhere else.
  const UniqueFd target(::openat(at.fd(), name.c_str(), O_PATH | O_CLOEXEC));
  if (!target) return outside();
  const auto canonical = canonical_path_of(target.get(), at.path() / name);
  if (!canonical || !path_is_within(*canonical, notes_root.path())) return outside();
  struct stat info {};
  if (::fstat(target.get(), &info) != 0) return fail(app_error_from_errno(errno));
  if (!S_ISDIR(info.st_mode)) return fail(app_error_from_errno(ENOTDIR));
  // Reopening "." from the O_PATH descriptor gives a listable descriptor of that same folder
  // without naming the link again.
  UniqueFd folder(::openat(target.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail(app_error_from_errno(errno));
  return RootFolder(std::move(folder), *canonical);
}

// The folder opened piece by piece, each checked in turn; none when a piece is missing and
// nothing may be created.
Result<std::optional<RootFolder>> settle_notes_subfolder(const RootFolder& notes_root,
                                                         const std::filesystem::path& relative,
                                                         std::string_view outside_text, bool create) {
  // Replaced piece by piece, so an empty `relative` answers the notes root itself. For
  // ".tessak/graphs" with ".tessak" missing and create set, ".tessak" is made, stated again,
  // opened with O_NOFOLLOW, and "graphs" is settled from it.
  RootFolder at = notes_root;
  for (const auto& piece : relative) {
    const std::string& name = piece.native();
    struct stat own {};
    if (::fstatat(at.fd(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return fail(app_error_from_errno(errno));
      if (!create) return std::optional<RootFolder>{};
      // EEXIST is accepted because another writer may take the name between the look-up and
      // mkdirat. The 0777 bits are further narrowed by the process umask.
      if (::mkdirat(at.fd(), name.c_str(), 0777) != 0 && errno != EEXIST) return fail(app_error_from_errno(errno));
      // Made here and looked at again: whatever took the name first is what is met.
      if (::fstatat(at.fd(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return fail(app_error_from_errno(errno));
    }
    if (S_ISLNK(own.st_mode)) {
      at = TRY(folder_linked_inside(notes_root, at, name, outside_text));
    } else if (S_ISDIR(own.st_mode)) {
      UniqueFd next(::openat(at.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      // A folder that has become a link since it was looked at is not followed.
      if (!next && (errno == ELOOP || errno == ENOTDIR)) return fail(link_refused(at.path() / name));
      if (!next) return fail(app_error_from_errno(errno));
      at = RootFolder(std::move(next), at.path() / name);
    } else {
      // A file, device or other non-folder at any piece ends the walk as ENOTDIR.
      return fail(app_error_from_errno(ENOTDIR));
    }
  }
  return std::optional(std::move(at));
}

}  // namespace

Result<RootFolder> notes_subfolder(const RootFolder& notes_root, const std::filesystem::path& relative,
                                   std::string_view outside_text) {
  // With create set, the empty answer is never returned, so the optional is unwrapped directly.
  return std::move(*TRY(settle_notes_subfolder(notes_root, relative, outside_text, true)));
}

Result<std::optional<RootFolder>> existing_notes_subfolder(const RootFolder& notes_root,
                                                           const std::filesystem::path& relative,
                                                           std::string_view outside_text) {
  return settle_notes_subfolder(notes_root, relative, outside_text, false);
}

Result<std::string> read_notes_text(const RootFolder& notes_root, const std::filesystem::path& inside) {
  const auto relative = relative_below(notes_root.path(), inside);
  // An empty relative path means `inside` is the notes root itself.
  if (relative.empty()) return fail(app_error_from_errno(EISDIR));
  // The read is capped at kMaxDocumentFileBytes, and an empty answer is turned into ENOENT below.
  auto text = TRY(read_file_below(notes_root, relative, kMaxDocumentFileBytes));
  if (!text) return fail(app_error_from_errno(ENOENT));
  if (!is_valid_utf8(*text)) return fail(AppError::io("stream did not contain valid UTF-8"));
  return std::move(*text);
}

Status write_notes_file(const RootFolder& notes_root, const std::filesystem::path& inside, std::string_view content,
                        std::optional<mode_t> mode) {
  const auto relative = relative_below(notes_root.path(), inside);
  if (TRY(save_file_below(notes_root, relative, content, mode))) return {};
  // Free when looked at, taken before this file could have it: the same text is saved already;
  // another is kept, as a new item never replaces one.
  const auto there = TRY(read_file_below(notes_root, relative, kMaxDocumentFileBytes));
  // A file that is gone again by the time of this read also falls through to the error, as does
  // one holding other bytes.
  if (there && *there == content) return {};
  return fail(AppError::other(path_text(inside) + " was made by another writer meanwhile; not saved over it"));
}

Result<NewNotesFile> write_new_notes_file(const RootFolder& notes_root, const std::filesystem::path& candidate,
                                          std::string_view content, std::optional<mode_t> mode) {
  const auto parent = candidate.parent_path();
  // The parent is only opened, never created; a missing one is ENOENT.
  auto folder = TRY(open_folder_below(notes_root, relative_below(notes_root.path(), parent)));
  if (!folder) return fail(app_error_from_errno(ENOENT));
  auto file = TRY(NewFile::write(folder->get(), candidate.filename().native(), content, mode));
  // The identity is read before the file is named, so take_back can later tell this file from
  // anything put at its name afterwards.
  const auto identity = TRY(file.identity());
  auto path =
      TRY(place_at_first_free_name(file, parent, [&](unsigned n) { return numbered_child_path(candidate, n); }));
  // The folder descriptor is kept so take_back removes the file from the folder it was made in,
  // not by a path looked up again.
  return NewNotesFile{std::move(path), std::move(*folder), identity};
}

void take_back(const NewNotesFile& file) {
  // The answer is dropped, so a failed or refused removal goes unreported.
  [[maybe_unused]] const auto removed =
      remove_if_same_file(file.folder.get(), file.path.filename().native(), file.identity);
}

std::optional<std::string> modification_time_text(const struct stat& info) { return file_time_text(info.st_mtim); }

Result<std::vector<std::string>> notes_inside_folder(const RootFolder& notes_root,
                                                     const std::filesystem::path& folder) {
  const auto opened = TRY(open_folder_below(notes_root, relative_below(notes_root.path(), folder)));
  if (!opened) return fail(app_error_from_errno(ENOENT));
  std::vector<std::string> notes;
  collect_notes(opened->get(), "", notes);
  // Plain string order, independent of listing order. For a folder holding "b.md", "sub/a.md" and
  // ".hidden/c.md", the answer is ["b.md", "sub/a.md"].
  std::sort(notes.begin(), notes.end());
  return notes;
}

}  // namespace tessak
