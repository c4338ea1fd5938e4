#include "notes/note_files.hpp"

#include "common/path_parts.hpp"
#include "common/real_path.hpp"
#include "common/rooted_files.hpp"
#include "common/utf8.hpp"
#include "notebook/notebook.hpp"
#include "notes/path_guard.hpp"
#include "notes/notes_folder_files.hpp"
#include "notes/notes_folder_names.hpp"

namespace tessak {
namespace {

std::string name_or(std::string_view name, std::string_view fallback) {
  const auto trimmed = trim_unicode_white_space(name);
  return std::string(trimmed.empty() ? fallback : trimmed);
}

// `note` is where the write went, resolved before it (by the guard, or made from a resolved
// folder): recorded under that path, not resolved again.
Status record_written_note(const NotebookContext& notebook, const std::filesystem::path& notes_root,
                           const std::filesystem::path& note, std::string_view content) {
  auto relative = TRY(notes_relative_path_of_resolved(notes_root, note));
  // The content as written, not read back by name: what is recorded is what this write put there.
  TRY(record_notebook_relative_change(notebook, std::move(relative), NotebookChangeKind::NoteUpsert, content));
  return {};
}

}  // namespace

Result<std::filesystem::path> place_new_item(const std::filesystem::path& notes_root,
                                             const std::filesystem::path& folder, std::string_view name) {
  const auto parts = split_final_name(folder / std::string(name));
  if (!parts) return fail(AppError::other("invalid path"));
  const auto parent = TRY(canonical_path(parts->first));
  if (!path_is_within(parent, notes_root)) return fail(AppError::other("path is outside the notes vault"));
  return unique_child_path(parent / parts->second);
}


Result<std::string> read_note(const std::filesystem::path& notes_root, std::string_view path) {
  return read_notes_text(notes_root, TRY(guard_notes_path(notes_root, path)));
}

Status write_note(const NotebookContext& notebook, const std::filesystem::path& notes_root, std::string_view path,
                  std::string_view content) {
  const auto target = TRY(guard_notes_path(notes_root, path));
  TRY_STATUS(write_notes_file(notes_root, target, content));
  return record_written_note(notebook, notes_root, target, content);
}

Result<std::string> create_note(const NotebookContext& notebook, const std::filesystem::path& notes_root,
                                std::string_view parent, std::string_view name) {
  const auto folder = TRY(guard_notes_path(notes_root, parent));
  std::string file_name = name_or(name, "Untitled");
  if (!is_markdown_path(file_name)) file_name += ".md";
  const auto target = TRY(place_new_item(notes_root, folder, file_name));
  // Exclusive: a new note never replaces whatever appeared there meanwhile, a link included.
  TRY_STATUS(create_file_below(notes_root, relative_below(notes_root, target)));
  TRY_STATUS(record_written_note(notebook, notes_root, target, ""));
  return path_text(target);
}

Result<std::string> create_note_folder(const std::filesystem::path& notes_root, std::string_view parent,
                                       std::string_view name) {
  const auto folder = TRY(guard_notes_path(notes_root, parent));
  const auto target = TRY(place_new_item(notes_root, folder, name_or(name, "New Folder")));
  TRY_STATUS(make_folder_below(notes_root, relative_below(notes_root, target)));
  return path_text(target);
}

}  // namespace tessak
