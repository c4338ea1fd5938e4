#include "notes/note_imports.hpp"

#include <sys/stat.h>

#include "common/ascii.hpp"
#include "common/files.hpp"
#include "common/path_parts.hpp"
#include "common/unicode.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "notebook/notebook.hpp"
#include "notes/path_guard.hpp"
#include "notes/notes_folder_files.hpp"
#include "notes/resolved_changes.hpp"

namespace tessak {
namespace {

bool is_ascii_alphanumeric(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A regular file (through links) with its permission bits, or none.
std::optional<mode_t> regular_file_mode(std::string_view path) {
  struct stat info {};
  if (::stat(std::string(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return permission_bits(info.st_mode);
}

// White space becomes "-"; then only ASCII letters, digits, "-", "." and "_" stay.
std::string link_safe_name(std::string_view name) {
  std::string out;
  for (const char32_t c : decode_utf8(name).value_or(std::vector<char32_t>{})) {
    const char32_t kept = is_unicode_white_space(c) ? U'-' : c;
    if (is_ascii_alphanumeric(kept) || kept == '-' || kept == '.' || kept == '_') out += static_cast<char>(kept);
  }
  return out;
}

std::string random_image_name(std::string_view extension) {
  return "image-" + uuid_v4_simple() + "." + std::string(extension);
}

// Brings a file in under the first free name of `candidate` (write_new_notes_file): its bytes are
// written once and take a name only where nothing is, so an import never replaces anything, also
// not the note a sync run or another installation sharing the folder puts at that name at the
// same moment. Recorded with the bytes written there. An import that answers an error leaves no
// file behind: one that could not be recorded is taken back, while its name still holds it.
Result<std::filesystem::path> bring_in(const NotebookContext& notebook, const RootFolder& notes_root,
                                       const std::filesystem::path& candidate, std::string_view content,
                                       std::optional<mode_t> mode, NotebookChangeKind kind) {
  const auto created = TRY(write_new_notes_file(notes_root, candidate, content, mode));
  const auto recorded = record_resolved_change(notebook, notes_root, created.path, kind, content);
  if (!recorded) {
    take_back(created);
    return fail(recorded.error());
  }
  return created.path;
}

// The source is the user's pick, named by them: read as given.
Result<std::filesystem::path> copy_into(const NotebookContext& notebook, const RootFolder& notes_root,
                                        const std::filesystem::path& candidate, std::string_view src_path,
                                        mode_t mode, NotebookChangeKind kind) {
  const auto bytes = TRY(read_file_text(std::filesystem::path(src_path), kMaxDocumentFileBytes));
  return bring_in(notebook, notes_root, candidate, bytes, mode, kind);
}

// Images are answered relative to the notes folder, as Markdown links them.
std::string image_reference(const std::filesystem::path& file) { return "attachments/" + path_text(file.filename()); }

}  // namespace

Result<RootFolder> attachments_dir(const RootFolder& notes_root) {
  return notes_subfolder(notes_root, "attachments", "path is outside the notes vault");
}

Result<std::string> import_note_file(const NotebookContext& notebook, const RootFolder& notes_root,
                                     std::string_view src_path, const std::optional<std::string>& dest_dir) {
  const auto mode = regular_file_mode(src_path);
  if (!mode) return fail(AppError::not_found("file " + std::string(src_path)));
  const auto destination =
      dest_dir && !is_blank(*dest_dir) ? TRY(guard_notes_path(notes_root, *dest_dir)) : notes_root.path();
  const auto name = final_name(std::filesystem::path(src_path));
  if (!name) return fail(AppError::other("invalid source file"));
  const auto candidate = destination / *name;
  // Numbered names keep the extension: the copy is a note exactly when the candidate is.
  const auto kind = is_markdown_path(candidate) ? NotebookChangeKind::NoteUpsert : NotebookChangeKind::AttachmentUpsert;
  return path_text(TRY(copy_into(notebook, notes_root, candidate, src_path, *mode, kind)));
}

Result<std::string> import_note_image(const NotebookContext& notebook, const RootFolder& notes_root,
                                      std::string_view src_path) {
  const auto mode = regular_file_mode(src_path);
  if (!mode) return fail(AppError::not_found("image " + std::string(src_path)));
  const auto folder = TRY(attachments_dir(notes_root));
  const auto source_name = final_name(std::filesystem::path(src_path));
  const auto source_extension = source_name ? name_extension(*source_name) : std::nullopt;
  const std::string extension =
      source_extension && is_valid_utf8(*source_extension) ? std::string(*source_extension) : "png";
  const std::string base = source_name && is_valid_utf8(*source_name) ? *source_name : "image";
  std::string file_name = link_safe_name(base);
  if (file_name.empty() || file_name == ".") file_name = random_image_name(extension);
  return image_reference(TRY(copy_into(notebook, notes_root, folder.path() / file_name, src_path, *mode,
                                       NotebookChangeKind::AttachmentUpsert)));
}

Result<std::string> save_note_image(const NotebookContext& notebook, const RootFolder& notes_root,
                                    std::span<const std::uint8_t> bytes, std::string_view ext) {
  const auto folder = TRY(attachments_dir(notes_root));
  std::string_view trimmed = trim_unicode_white_space(ext);
  while (trimmed.starts_with('.')) trimmed.remove_prefix(1);
  std::string extension;
  for (const char c : trimmed) {
    if (is_ascii_alphanumeric(static_cast<unsigned char>(c))) extension += ascii_lower(c);
  }
  if (extension.empty()) extension = "png";
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return image_reference(TRY(bring_in(notebook, notes_root, folder.path() / random_image_name(extension), content,
                                      std::nullopt, NotebookChangeKind::AttachmentUpsert)));
}

}  // namespace tessak
