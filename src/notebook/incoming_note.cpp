#include "notebook/incoming_note.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "common/free_name.hpp"
#include "common/real_path.hpp"
#include "common/rooted_files.hpp"
#include "common/time.hpp"
#include "common/unicode.hpp"
#include "common/utf8.hpp"
#include "common/path_parts.hpp"

namespace tessak {
namespace {

std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string candidate_name(const std::string& first_stem, const std::string& extension, unsigned n) {
  if (n == 1) return first_stem + extension;
  return first_stem + " (" + std::to_string(n) + ")" + extension;
}

// Where a note path really leads: the canonical notes root and the path below it.
struct RealNotePath {
  std::filesystem::path root;
  std::filesystem::path relative;
};

Result<RealNotePath> real_note_path(const std::filesystem::path& notes_root, const std::filesystem::path& target) {
  std::error_code error;
  auto root = std::filesystem::canonical(notes_root, error);
  // Gone, for one, when another hand removed it during a pull.
  if (error)
    return fail(AppError::io("cannot open the notes folder " + path_text(notes_root) + ": " +
                             app_error_from_io(error).message()));
  const auto resolved = std::filesystem::weakly_canonical(target, error);
  if (error) return fail(app_error_from_io(error));
  // A link that leads nowhere is refused too: what it would name is not known to lie inside.
  const bool dangling = std::filesystem::is_symlink(std::filesystem::symlink_status(target, error)) &&
                        !std::filesystem::exists(std::filesystem::status(target, error));
  if (dangling || !path_is_within(resolved, root) || resolved == root) {
    return fail(AppError::other("notebook path is outside the notes root"));
  }
  auto relative = relative_below(root, resolved);
  return RealNotePath{std::move(root), std::move(relative)};
}

}  // namespace

Result<std::filesystem::path> resolve_note_path(const std::filesystem::path& notes_root, std::string_view path) {
  return notes_root / TRY(note_relative_path(path));
}

Result<std::filesystem::path> note_relative_path(std::string_view path) {
  const std::string trimmed = trim_path_separators(trim_unicode_white_space(path));
  const auto invalid = [&] { return fail(AppError::other("invalid note path " + std::string(path))); };
  // A NUL would cut the name short on its way to the file system: the file written would not be
  // the one checked.
  if (trimmed.empty() || trimmed.find('\0') != std::string::npos) return invalid();
  std::size_t start = 0;
  while (start <= trimmed.size()) {
    const auto end = std::min(trimmed.find_first_of("/\\", start), trimmed.size());
    const std::string_view component(trimmed.data() + start, end - start);
    if (component.empty() || component == "." || component == "..") return invalid();
    start = end + 1;
  }
  return std::filesystem::path(trimmed);
}

Status check_inside_notes_root(const std::filesystem::path& notes_root, const std::filesystem::path& target) {
  TRY(real_note_path(notes_root, target));
  return {};
}

Status write_incoming_file(const std::filesystem::path& notes_root, std::string_view path,
                           std::span<const std::uint8_t> content, FlushBatch* batch) {
  const auto real = TRY(real_note_path(notes_root, TRY(resolve_note_path(notes_root, path))));
  return write_file_below(real.root, real.relative, text_of(content), std::nullopt, batch);
}

Result<std::optional<NoteWriteOutcome>> write_plain_incoming_file_in(int folder_fd, const std::string& name,
                                                                     std::span<const std::uint8_t> content, bool note,
                                                                     const std::filesystem::path& shown,
                                                                     FlushBatch* batch) {
  const std::string_view bytes = text_of(content);
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return std::optional<NoteWriteOutcome>{};
    TRY_STATUS(write_file_atomic_over(folder_fd, name, std::nullopt, bytes, std::nullopt, batch));
    return std::optional<NoteWriteOutcome>(NoteWriteOutcome{"written", std::nullopt});
  }
  if (!S_ISREG(info.st_mode)) return std::optional<NoteWriteOutcome>{};
  if (note) {
    const auto existing = TRY(read_file_in(folder_fd, name, shown, kMaxDocumentFileBytes));
    if (existing && *existing == bytes) return std::optional<NoteWriteOutcome>(NoteWriteOutcome{"unchanged", std::nullopt});
    return std::optional<NoteWriteOutcome>{};
  }
  TRY_STATUS(write_file_atomic_over(folder_fd, name, info, bytes, std::nullopt, batch));
  return std::optional<NoteWriteOutcome>(NoteWriteOutcome{"written", std::nullopt});
}

std::string sanitize_name_part(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = std::max<std::size_t>(1, utf8_sequence_length(text.substr(at)));
    const bool c1_control = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1_control || std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos) {
      out += '-';
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  const std::string_view trimmed = trim_unicode_white_space(out);
  return trimmed.empty() ? std::string("unknown") : std::string(trimmed);
}

Result<NoteWriteOutcome> write_note_with_conflict_copy(const std::filesystem::path& notes_root, std::string_view path,
                                                       std::span<const std::uint8_t> content,
                                                       std::string_view device_label,
                                                       const std::optional<std::string>& stamp,
                                                       FlushBatch* batch) {
  const std::string now_stamp = file_stamp_dashed(now());
  if (!is_markdown_path(std::filesystem::path(std::string(path))))
    return fail(AppError::other("conflict copies only apply to Markdown notes"));
  const auto target = TRY(resolve_note_path(notes_root, path));
  // Checked once, then used below the root's descriptor: a folder swapped for a link
  // meanwhile is refused, never followed out of the notes root.
  const auto real = TRY(real_note_path(notes_root, target));
  const std::string_view bytes = text_of(content);
  // A missing entry is free; an existing one is free only when it holds these very bytes.
  const auto holds = [&](const std::filesystem::path& relative) -> Result<bool> {
    if (!TRY(status_below(real.root, relative))) return true;
    const auto existing = TRY(read_file_below(real.root, relative, kMaxDocumentFileBytes));
    return existing && *existing == bytes;
  };

  if (!TRY(status_below(real.root, real.relative))) {
    TRY_STATUS(write_file_below(real.root, real.relative, bytes, std::nullopt, batch));
    return NoteWriteOutcome{"written", std::nullopt};
  }
  if (TRY(holds(real.relative))) return NoteWriteOutcome{"unchanged", std::nullopt};

  const auto folder = real.relative.parent_path();
  const std::string extension = target.extension().string();
  const std::string first_stem = target.stem().string() + " (conflict from " + sanitize_name_part(device_label) +
                                 " at " + sanitize_name_part(stamp ? *stamp : now_stamp) + ")";
  const auto copy = TRY(first_free_name(
      target.parent_path(), [&](unsigned n) { return folder / candidate_name(first_stem, extension, n + 1); }, holds));
  TRY_STATUS(write_file_below(real.root, copy, bytes, std::nullopt, batch));
  // Named as the change named the note, "/" between components.
  const auto named = target.parent_path() / copy.filename();
  return NoteWriteOutcome{"conflict_copy", path_text(named.lexically_relative(notes_root).generic_string())};
}

}  // namespace tessak
