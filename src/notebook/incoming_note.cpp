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

// How often a name that was free, then taken before the note could have it, then free again, is
// tried: such a name is being made and removed by another writer over and over.
constexpr int kLooksAtOneName = 8;

// Settles the incoming note at the entry `name` of an open folder without ever replacing what is
// there: "written" when it took the name while nothing was there, "unchanged" when what is there
// holds these very bytes; none when something else is there, as it is now, not as it was at a
// first look. The note's bytes are written once, into `file`, when a name first needs them, and
// kept for the names tried after it. Anything but a regular file at the name is an error.
Result<std::optional<std::string>> take_or_match(int folder_fd, const std::string& name, std::string_view bytes,
                                                 std::optional<NewFile>& file, const std::filesystem::path& shown,
                                                 FlushBatch* batch) {
  for (int look = 0; look < kLooksAtOneName; ++look) {
    if (const auto there = TRY(read_file_in(folder_fd, name, shown, kMaxDocumentFileBytes))) {
      if (*there == bytes) return std::optional<std::string>("unchanged");
      return std::optional<std::string>{};
    }
    if (!file) file.emplace(TRY(NewFile::write(folder_fd, name, bytes, std::nullopt, batch)));
    if (TRY(file->place_as(name))) return std::optional<std::string>("written");
  }
  return fail(app_error_from_errno(EEXIST));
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
  if (note) {
    // Anything but a regular file at the name is an error here, which sends the note the careful
    // way; a different note goes there for its conflict copy.
    std::optional<NewFile> file;
    const auto settled = TRY(take_or_match(folder_fd, name, bytes, file, shown, batch));
    if (!settled) return std::optional<NoteWriteOutcome>{};
    return std::optional<NoteWriteOutcome>(NoteWriteOutcome{*settled, std::nullopt});
  }
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return std::optional<NoteWriteOutcome>{};
    TRY_STATUS(write_file_atomic_over(folder_fd, name, std::nullopt, bytes, std::nullopt, batch));
    return std::optional<NoteWriteOutcome>(NoteWriteOutcome{"written", std::nullopt});
  }
  if (!S_ISREG(info.st_mode)) return std::optional<NoteWriteOutcome>{};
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
  const auto folder_path = real.parent_path();
  const auto folder = TRY(make_folders_in(notes_root.fd(), notes_root.path(), folder_path, batch));
  // Each name is taken only while nothing is there, and what took it first is what is compared:
  // a note written, created or imported at the name a moment before is never replaced.
  std::optional<NewFile> file;
  const std::string name = real.filename().native();
  if (auto settled = TRY(take_or_match(folder.get(), name, bytes, file, notes_root.path() / real, batch)))
    return NoteWriteOutcome{std::move(*settled), std::nullopt};

  const std::string extension = named.extension().string();
  const std::string first_stem = named.stem().string() + " (conflict from " + sanitize_name_part(device_label) +
                                 " at " + sanitize_name_part(stamp ? *stamp : now_stamp) + ")";
  // A copy that already holds the content is reported again, not written again.
  const auto copy = TRY(first_free_name(
      notes_root.path() / folder_path,
      [&](unsigned n) { return std::filesystem::path(candidate_name(first_stem, extension, n + 1)); },
      [&](const std::filesystem::path& candidate) -> Result<bool> {
        const auto settled =
            TRY(take_or_match(folder.get(), candidate.native(), bytes, file, notes_root.path() / folder_path / candidate, batch));
        return settled.has_value();
      }));
  // Named as the change named the note, "/" between components.
  return NoteWriteOutcome{"conflict_copy", path_text((named.parent_path() / copy).generic_string())};
}

}  // namespace tessak
