#include "notes/note_moves.hpp"

#include <cerrno>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "common/path_parts.hpp"
#include "common/rooted_files.hpp"
#include "common/utf8.hpp"
#include "notebook/notebook.hpp"
#include "notes/note_files.hpp"
#include "notes/path_guard.hpp"
#include "notes/notes_folder_files.hpp"
#include "notes/notes_folder_names.hpp"
#include "notes/resolved_changes.hpp"

namespace tessak {
namespace {

NotebookChangeKind delete_kind(bool markdown) {
  return markdown ? NotebookChangeKind::NoteDelete : NotebookChangeKind::AttachmentDelete;
}
NotebookChangeKind upsert_kind(const std::filesystem::path& path) {
  return is_markdown_path(path) ? NotebookChangeKind::NoteUpsert : NotebookChangeKind::AttachmentUpsert;
}

// The entry's own status below the open notes folder: a guarded path is canonical, so a link
// there now was put in its place since, and is not followed.
Result<std::optional<struct stat>> status_of(const RootFolder& notes_root, const std::filesystem::path& inside) {
  return status_below(notes_root, relative_below(notes_root.path(), inside));
}

Result<bool> is_folder(const RootFolder& notes_root, const std::filesystem::path& inside) {
  const auto status = TRY(status_of(notes_root, inside));
  return status && S_ISDIR(status->st_mode);
}

// The notes of a folder that is about to move or go, taken while they are still where they
// were: afterwards their old paths can no longer be resolved.
struct FolderNotes {
  std::string folder;              // relative to the notes folder
  std::vector<std::string> notes;  // relative to the folder
};

Result<std::optional<FolderNotes>> notes_before_change(const RootFolder& notes_root,
                                                       const std::filesystem::path& source) {
  if (!TRY(is_folder(notes_root, source))) return std::optional<FolderNotes>{};
  auto folder = TRY(notes_relative_path_of_resolved(notes_root.path(), source));
  auto notes = TRY(notes_inside_folder(notes_root, source));
  return std::optional(FolderNotes{std::move(folder), std::move(notes)});
}

// The old side where the guard found the page's path to lead, then the folder's notes at their
// old paths, then the new side: the file itself, or the folder's notes at their new place.
Status record_relocation(const NotebookContext& notebook, const RootFolder& notes_root,
                         const std::filesystem::path& old_path, bool old_markdown,
                         const std::optional<FolderNotes>& folder, const std::optional<std::filesystem::path>& target) {
  TRY_STATUS(record_resolved_change(notebook, notes_root, old_path, delete_kind(old_markdown), std::nullopt));
  if (folder) {
    for (const auto& note : folder->notes) {
      TRY(record_notebook_relative_change(notebook, folder->folder + "/" + note, NotebookChangeKind::NoteDelete,
                                          std::nullopt));
    }
  }
  if (!target) return {};
  if (!TRY(is_folder(notes_root, *target))) {
    TRY(record_notebook_file_change(notebook, notes_root, *target, upsert_kind(*target)));
  } else if (folder) {
    for (const auto& note : folder->notes) {
      TRY(record_notebook_file_change(notebook, notes_root, *target / note, NotebookChangeKind::NoteUpsert));
    }
  }
  return {};
}

Status rename_path(const RootFolder& notes_root, const std::filesystem::path& from, const std::filesystem::path& to) {
  return rename_below(notes_root, relative_below(notes_root.path(), from), relative_below(notes_root.path(), to));
}

}  // namespace

Result<std::string> rename_note_path(const NotebookContext& notebook, const RootFolder& notes_root,
                                     std::string_view path, std::string_view new_name) {
  const bool was_markdown = is_markdown_path(std::filesystem::path(path));
  const auto source = TRY(guard_notes_path(notes_root, path));
  const auto parts = split_final_name(source);
  if (source == notes_root.path() || !parts) return fail(AppError::other("cannot rename the vault root"));
  std::string name(trim_unicode_white_space(new_name));
  if (name.empty()) return fail(AppError::other("name cannot be empty"));
  const auto status = TRY(status_of(notes_root, source));
  if (status && S_ISREG(status->st_mode) && !is_markdown_path(name)) name += ".md";
  const auto target = TRY(place_new_item(notes_root, parts->first, name));

  const auto folder = TRY(notes_before_change(notes_root, source));
  TRY_STATUS(rename_path(notes_root, source, target));
  TRY_STATUS(record_relocation(notebook, notes_root, source, was_markdown, folder, target));
  return path_text(target);
}

Result<std::string> move_note_path(const NotebookContext& notebook, const RootFolder& notes_root,
                                   std::string_view path, std::string_view dest_dir) {
  const bool was_markdown = is_markdown_path(std::filesystem::path(path));
  const auto source = TRY(guard_notes_path(notes_root, path));
  const auto destination = TRY(guard_notes_path(notes_root, dest_dir));
  if (!TRY(is_folder(notes_root, destination))) return fail(AppError::other("destination is not a folder"));
  // Also refuses moving the notes root, since every destination lies inside it.
  if (TRY(is_folder(notes_root, source)) && path_is_within(destination, source)) {
    return fail(AppError::other("can't move a folder into itself"));
  }
  const auto name = final_name(source);
  if (!name) return fail(AppError::other("invalid path"));

  auto target = destination / *name;
  const auto folder = TRY(notes_before_change(notes_root, source));
  if (target != source) {
    target = TRY(unique_child_path(notes_root, target));
    TRY_STATUS(rename_path(notes_root, source, target));
  }
  TRY_STATUS(record_relocation(notebook, notes_root, source, was_markdown, folder, target));
  return path_text(target);
}

Status delete_note_path(const NotebookContext& notebook, const RootFolder& notes_root, std::string_view path) {
  const bool was_markdown = is_markdown_path(std::filesystem::path(path));
  const auto target = TRY(guard_notes_path(notes_root, path));
  if (target == notes_root.path()) return fail(AppError::other("cannot delete the vault root"));

  const auto folder = TRY(notes_before_change(notes_root, target));
  const auto relative = relative_below(notes_root.path(), target);
  // Unlike a removal of what may be missing, deleting a file that is not there is an error.
  if (!TRY(status_below(notes_root, relative))) return fail(app_error_from_errno(ENOENT));
  // A folder goes with everything in it; a link met inside is removed, never followed.
  TRY_STATUS(remove_below(notes_root, relative));
  return record_relocation(notebook, notes_root, target, was_markdown, folder, std::nullopt);
}

}  // namespace tessak
