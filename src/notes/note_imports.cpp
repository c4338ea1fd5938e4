#include "notes/note_imports.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "common/ascii.hpp"
#include "common/files.hpp"
#include "common/path_parts.hpp"
#include "common/real_path.hpp"
#include "common/rooted_files.hpp"
#include "common/unicode.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "notebook/notebook.hpp"
#include "notes/path_guard.hpp"
#include "notes/notes_folder_files.hpp"
#include "notes/notes_folder_names.hpp"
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

// The first free name for `candidate` (unique_child_path), taken at once as an empty file: an
// import never replaces anything, also not the file that another installation sharing the folder
// brings in under the same free name at the same moment. A name taken meanwhile makes it look
// again.
Result<std::filesystem::path> take_free_name(const RootFolder& notes_root, const std::filesystem::path& candidate) {
  constexpr int kTries = 100;
  for (int tried = 1;; ++tried) {
    auto target = TRY(unique_child_path(notes_root, candidate));
    const auto taken = create_file_below(notes_root, relative_below(notes_root.path(), target));
    if (taken) return target;
    if (!(taken.error() == app_error_from_errno(EEXIST)) || tried == kTries) return fail(taken.error());
  }
}

// Writes what is brought in over the file taken for it below the open notes folder and records it
// with the bytes written there. An import that answers an error leaves no file behind: a copy
// that could not be written or recorded goes again, and only this import's own file goes.
Status write_imported(const NotebookContext& notebook, const RootFolder& notes_root,
                      const std::filesystem::path& target, std::string_view content, std::optional<mode_t> mode,
                      NotebookChangeKind kind) {
  auto written = write_notes_file(notes_root, target, content, mode);
  if (written) {
    auto recorded = record_resolved_change(notebook, notes_root, target, kind, content);
    if (recorded) return {};
    written = std::move(recorded);
  }
  [[maybe_unused]] const auto removed = remove_below(notes_root, relative_below(notes_root.path(), target));
  return written;
}

// The source is the user's pick, named by them: read as given.
Result<std::filesystem::path> copy_into(const NotebookContext& notebook, const RootFolder& notes_root,
                                        const std::filesystem::path& target, std::string_view src_path, mode_t mode,
                                        NotebookChangeKind kind) {
  const auto bytes = read_file_text(std::filesystem::path(src_path), kMaxDocumentFileBytes);
  if (!bytes) {
    [[maybe_unused]] const auto removed = remove_below(notes_root, relative_below(notes_root.path(), target));
    return fail(bytes.error());
  }
  TRY_STATUS(write_imported(notebook, notes_root, target, *bytes, mode, kind));
  return target;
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
  const auto target = TRY(take_free_name(notes_root, destination / *name));
  const auto kind = is_markdown_path(target) ? NotebookChangeKind::NoteUpsert : NotebookChangeKind::AttachmentUpsert;
  return path_text(TRY(copy_into(notebook, notes_root, target, src_path, *mode, kind)));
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
  const auto target = TRY(take_free_name(notes_root, folder.path() / file_name));
  return image_reference(
      TRY(copy_into(notebook, notes_root, target, src_path, *mode, NotebookChangeKind::AttachmentUpsert)));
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
  const auto target = TRY(take_free_name(notes_root, folder.path() / random_image_name(extension)));
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  TRY_STATUS(write_imported(notebook, notes_root, target, content, std::nullopt, NotebookChangeKind::AttachmentUpsert));
  return image_reference(target);
}

}  // namespace tessak
