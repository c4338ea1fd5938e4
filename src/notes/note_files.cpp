#include "notes/note_files.hpp"

#include <fcntl.h>

#include <cerrno>

#include "common/path_parts.hpp"
#include "common/real_path.hpp"
#include "common/rooted_files.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"
#include "notebook/notebook.hpp"
#include "notes/notes_folder_files.hpp"
#include "notes/notes_folder_names.hpp"
#include "notes/path_guard.hpp"
#include "notes/resolved_changes.hpp"

namespace tessak {
namespace {

constexpr std::string_view kOutsideNotesFolder = "path is outside the notes vault";

std::string name_or(std::string_view name, std::string_view fallback) {
  const auto trimmed = trim_unicode_white_space(name);
  return std::string(trimmed.empty() ? fallback : trimmed);
}

// Where a folder named below the open notes folder really lies ("sub/../x" included): looked up
// from the open folder, links followed, and named as the kernel names what the look-up led to.
Result<std::filesystem::path> canonical_from(const RootFolder& notes_root, const std::filesystem::path& inside) {
  if (!path_is_within(inside, notes_root.path())) return fail(AppError::other(std::string(kOutsideNotesFolder)));
  const auto relative = relative_below(notes_root.path(), inside);
  const UniqueFd held(::openat(notes_root.fd(), relative.empty() ? "." : relative.c_str(), O_PATH | O_CLOEXEC));
  if (!held) return fail(app_error_from_errno(errno));
  return canonical_path_of(held.get(), inside);
}

}  // namespace

Result<std::filesystem::path> new_item_path(const RootFolder& notes_root, const std::filesystem::path& folder,
                                            std::string_view name) {
  const auto parts = split_final_name(folder / std::string(name));
  if (!parts) return fail(AppError::other("invalid path"));
  const auto parent = TRY(canonical_from(notes_root, parts->first));
  if (!path_is_within(parent, notes_root.path())) return fail(AppError::other(std::string(kOutsideNotesFolder)));
  return parent / parts->second;
}

Result<std::filesystem::path> place_new_item(const RootFolder& notes_root, const std::filesystem::path& folder,
                                             std::string_view name) {
  return unique_child_path(notes_root, TRY(new_item_path(notes_root, folder, name)));
}

Result<std::string> read_note(const RootFolder& notes_root, std::string_view path) {
  return read_notes_text(notes_root, TRY(guard_notes_path(notes_root, path)));
}

Status write_note(const NotebookContext& notebook, const RootFolder& notes_root, std::string_view path,
                  std::string_view content) {
  const auto target = TRY(guard_notes_path(notes_root, path));
  TRY_STATUS(write_notes_file(notes_root, target, content));
  // Recorded where the write went, with the content as written, not read back by name: what is
  // recorded is what this write put there.
  return record_resolved_change(notebook, notes_root, target, NotebookChangeKind::NoteUpsert, content);
}

Result<std::string> create_note(const NotebookContext& notebook, const RootFolder& notes_root, std::string_view parent,
                                std::string_view name) {
  const auto folder = TRY(guard_notes_path(notes_root, parent));
  std::string file_name = name_or(name, "Untitled");
  if (!is_markdown_path(file_name)) file_name += ".md";
  // The name is taken only while it is free: a new note never replaces whatever appeared there
  // meanwhile, a link included, and one taken meanwhile makes it take the next.
  const auto created = TRY(write_new_notes_file(notes_root, TRY(new_item_path(notes_root, folder, file_name)), ""));
  TRY_STATUS(record_resolved_change(notebook, notes_root, created.path, NotebookChangeKind::NoteUpsert, ""));
  return path_text(created.path);
}

Result<std::string> create_note_folder(const RootFolder& notes_root, std::string_view parent, std::string_view name) {
  const auto folder = TRY(guard_notes_path(notes_root, parent));
  const auto target = TRY(place_new_item(notes_root, folder, name_or(name, "New Folder")));
  TRY_STATUS(make_folder_below(notes_root, relative_below(notes_root.path(), target)));
  return path_text(target);
}

}  // namespace tessak
