#include "notes/note_files.hpp"

#include <cerrno>
#include <fcntl.h>

#include "common/path_parts.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"
#include "notebook/recording.hpp"
#include "notes/path_guard.hpp"
#include "notes/vault_files.hpp"
#include "notes/vault_names.hpp"
#include "common/record_files.hpp"

namespace tessak {
namespace {

std::string name_or(std::string_view name, std::string_view fallback) {
  const auto trimmed = trim_unicode_white_space(name);
  return std::string(trimmed.empty() ? fallback : trimmed);
}

Status create_empty_file(const std::filesystem::path& path) {
  // O_EXCL: a new note never replaces whatever appeared there meanwhile, a link included.
  const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return fail(app_error_from_errno(errno));
  return {};
}

}  // namespace

Result<std::filesystem::path> place_new_item(const std::filesystem::path& vault_root,
                                             const std::filesystem::path& folder, std::string_view name) {
  const auto parts = split_final_name(folder / std::string(name));
  if (!parts) return fail(AppError::other("invalid path"));
  std::error_code ec;
  const auto parent = std::filesystem::canonical(parts->first, ec);
  if (ec) return fail(app_error_from_io(ec));
  if (!path_is_within(parent, vault_root)) return fail(AppError::other("path is outside the notes vault"));
  return unique_child_path(parent / parts->second);
}

Result<std::string> read_note(const std::filesystem::path& vault_root, std::string_view path) {
  return read_utf8_file(TRY(guard_notes_path(vault_root, path)));
}

Status write_note(const std::filesystem::path& vault_root, std::string_view path, std::string_view content) {
  const auto target = TRY(guard_notes_path(vault_root, path));
  TRY_STATUS(write_vault_file(target, content));
  TRY(record_notebook_file_change(vault_root, std::filesystem::path(path), NotebookChangeKind::NoteUpsert));
  return {};
}

Result<std::string> create_note(const std::filesystem::path& vault_root, std::string_view parent,
                                std::string_view name) {
  const auto folder = TRY(guard_notes_path(vault_root, parent));
  std::string file_name = name_or(name, "Untitled");
  if (!is_markdown_path(file_name)) file_name += ".md";
  const auto target = TRY(place_new_item(vault_root, folder, file_name));
  TRY_STATUS(create_empty_file(target));
  TRY(record_notebook_file_change(vault_root, target, NotebookChangeKind::NoteUpsert));
  return path_text(target);
}

Result<std::string> create_note_folder(const std::filesystem::path& vault_root, std::string_view parent,
                                       std::string_view name) {
  const auto folder = TRY(guard_notes_path(vault_root, parent));
  const auto target = TRY(place_new_item(vault_root, folder, name_or(name, "New Folder")));
  std::error_code ec;
  std::filesystem::create_directories(target, ec);
  if (ec) return fail(app_error_from_io(ec));
  return path_text(target);
}

}  // namespace tessak
