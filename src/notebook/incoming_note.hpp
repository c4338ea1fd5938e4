#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/files.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// What writing one incoming note did: "written", "unchanged" or "conflict_copy" (with the
// copy's path relative to the notes root, "/" between components).
struct NoteWriteOutcome {
  std::string action;
  std::optional<std::string> conflict_copy_path;
};

// The notes root joined with the path, which may not be empty or hold an empty, "." or ".."
// component (Other "invalid note path {path}"); surrounding blanks and separators are dropped,
// so a leading "/" never makes it absolute.
Result<std::filesystem::path> resolve_note_path(const std::filesystem::path& notes_root, std::string_view path);

// The same path below the notes root, as resolve_note_path checks and trims it.
Result<std::filesystem::path> note_relative_path(std::string_view path);

// Replaces a file that came from elsewhere (an attachment or a document) at the path below the
// open notes folder: followed from it (a link only where it stays inside; Other "notebook path is
// outside the notes root" otherwise), then written below it without following anything, so a
// folder swapped for a link meanwhile is refused rather than followed out of the notes folder.
// With a batch, the file reaches the disk at the batch's flush (so do the files of
// write_note_with_conflict_copy).
Status write_incoming_file(const RootFolder& notes_root, std::string_view path, std::span<const std::uint8_t> content,
                           FlushBatch* batch = nullptr);

// What write_note_with_conflict_copy (a `note`) or write_incoming_file (any other file) does
// with the entry `name` of a folder of the notes root opened already, where that is plain:
// nothing there, or a regular file (for a note, only one that holds these very bytes, which is
// left alone; a note takes a free name only while it is free, as there). None, or for a note an
// error, where anything else is there (a link, a folder, a different local note): those
// functions settle it at its path. `shown` is the entry's path as errors name it.
Result<std::optional<NoteWriteOutcome>> write_plain_incoming_file_in(int folder_fd, const std::string& name,
                                                                     std::span<const std::uint8_t> content, bool note,
                                                                     const std::filesystem::path& shown,
                                                                     FlushBatch* batch = nullptr);

// The text with the characters that file names or terminals do not take replaced by "-",
// trimmed; "unknown" when nothing is left.
std::string sanitize_name_part(std::string_view text);

// Writes a note that came from elsewhere into the open notes folder, reached as
// write_incoming_file reaches it, without ever overwriting a different local note: a missing note
// is written, an identical one left alone, and different content goes to the first conflict copy
// "{stem} (conflict from {device} at {stamp}).{ext}" (then " (2)", " (3)"…) that is missing or
// already holds it. A name is taken only while nothing is there, and a name taken meanwhile (by
// this program's page, a sync run, another installation sharing the folder) is judged by what
// took it: a note written there a moment before is never replaced. The bytes are written once and
// tried at each name. Without a stamp the current time is used. Markdown notes only: Other
// "conflict copies only apply to Markdown notes".
Result<NoteWriteOutcome> write_note_with_conflict_copy(const RootFolder& notes_root, std::string_view path,
                                                       std::span<const std::uint8_t> content,
                                                       std::string_view device_label,
                                                       const std::optional<std::string>& stamp,
                                                       FlushBatch* batch = nullptr);

}  // namespace tessak

namespace tessak::json {
// Written as the answer of notebook_apply_incoming_note.
template <>
struct Describe<NoteWriteOutcome> {
  static constexpr auto record = describe_record<NoteWriteOutcome>(
      "IncomingNoteResult", required("action", &NoteWriteOutcome::action),
      optional("conflictCopyPath", &NoteWriteOutcome::conflict_copy_path, WhenAbsent::null));
};
}  // namespace tessak::json
