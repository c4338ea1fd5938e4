#include "notebook/incoming_note.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "common/free_name.hpp"
#include "common/rooted_files.hpp"
#include "common/time.hpp"
#include "common/unicode.hpp"
#include "common/path_parts.hpp"
#include "common/utf8.hpp"
#include "notebook/inside_notes.hpp"

namespace tessak {
namespace {

std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string candidate_name(const std::string& first_stem, const std::string& extension, unsigned n) {
  if (n == 1) return first_stem + extension;
  return first_stem + " (" + std::to_string(n) + ")" + extension;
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

Status write_incoming_file(const RootFolder& notes_root, std::string_view path, std::span<const std::uint8_t> content,
                           FlushBatch* batch) {
  const auto real = TRY(real_path_inside_notes(notes_root, TRY(note_relative_path(path))));
  return write_file_below(notes_root, real, text_of(content), std::nullopt, batch);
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

Result<NoteWriteOutcome> write_note_with_conflict_copy(const RootFolder& notes_root, std::string_view path,
                                                       std::span<const std::uint8_t> content,
                                                       std::string_view device_label,
                                                       const std::optional<std::string>& stamp,
                                                       FlushBatch* batch) {
  const std::string now_stamp = file_stamp_dashed(now());
  if (!is_markdown_path(std::filesystem::path(std::string(path))))
    return fail(AppError::other("conflict copies only apply to Markdown notes"));
  const auto named = TRY(note_relative_path(path));
  // Followed from the open notes folder, and then used below it without following anything: a
  // folder swapped for a link meanwhile is refused, never followed out of the notes folder.
  const auto real = TRY(real_path_inside_notes(notes_root, named));
  const std::string_view bytes = text_of(content);
  // A missing entry is free; an existing one is free only when it holds these very bytes.
  const auto holds = [&](const std::filesystem::path& relative) -> Result<bool> {
    if (!TRY(status_below(notes_root, relative))) return true;
    const auto existing = TRY(read_file_below(notes_root, relative, kMaxDocumentFileBytes));
    return existing && *existing == bytes;
  };

  if (!TRY(status_below(notes_root, real))) {
    TRY_STATUS(write_file_below(notes_root, real, bytes, std::nullopt, batch));
    return NoteWriteOutcome{"written", std::nullopt};
  }
  if (TRY(holds(real))) return NoteWriteOutcome{"unchanged", std::nullopt};

  const auto folder = real.parent_path();
  const std::string extension = named.extension().string();
  const std::string first_stem = named.stem().string() + " (conflict from " + sanitize_name_part(device_label) +
                                 " at " + sanitize_name_part(stamp ? *stamp : now_stamp) + ")";
  const auto copy = TRY(first_free_name(
      notes_root.path() / named.parent_path(), [&](unsigned n) { return folder / candidate_name(first_stem, extension, n + 1); },
      holds));
  TRY_STATUS(write_file_below(notes_root, copy, bytes, std::nullopt, batch));
  // Named as the change named the note, "/" between components.
  return NoteWriteOutcome{"conflict_copy", path_text((named.parent_path() / copy.filename()).generic_string())};
}

}  // namespace tessak
