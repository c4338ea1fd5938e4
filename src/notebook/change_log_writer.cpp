#include "notebook/change_log_writer.hpp"

#include <vector>

#include "common/files.hpp"
#include "common/path_parts.hpp"
#include "common/uuid.hpp"
#include "notebook/log_note.hpp"
#include "notebook/own_changes.hpp"

namespace tessak {

ChangeLogWriter::ChangeLogWriter(RootFolder workspace_root, Clock clock, LogLockWait wait)
    : workspace_root_(std::move(workspace_root)), clock_(std::move(clock)),
      lock_(workspace_root_.path(), std::move(wait)) {}

namespace {

// Notes that could otherwise still match the folder after a write they do not know of: a coarse
// clock can leave the folder's times as they were.
void forget_notes(const std::filesystem::path& workspace_root) {
  for (const auto kind : {"", "own-changes"}) {
    if (const auto path = log_note_path(workspace_root, kind)) forget_log_note(*path);
  }
}

// A writer that goes on without the lock (another holder kept it too long) may put its files in
// the folder while a holder writes its own: the holder's notes, taken after its write, would then
// vouch for a folder that holds a file they do not name. Such a writer changes this mark once
// its files are in place, before it forgets the notes; a holder that finds the mark changed
// across its write forgets the notes it has just left.
std::optional<std::filesystem::path> unlocked_mark_path(const std::filesystem::path& workspace_root) {
  return log_note_path(workspace_root, "unlocked-writes");
}

std::optional<std::string> unlocked_mark(const std::filesystem::path& workspace_root) {
  const auto path = unlocked_mark_path(workspace_root);
  if (!path) return std::nullopt;
  auto text = read_file_text(*path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

ChangeLogWriter::~ChangeLogWriter() {
  if (writing_) forget_notes(workspace_root_.path());
}

Result<std::optional<std::string>> ChangeLogWriter::newest_change_id() {
  looked_ = TRY(find_newest_change(workspace_root_, clock_));
  return looked_->id;
}

void ChangeLogWriter::before_write() {
  if (lock_.held()) unlocked_mark_ = unlocked_mark(workspace_root_.path());
  before_ = changes_folder_stamp(workspace_root_);
  writing_ = true;
}

void ChangeLogWriter::after_write(std::span<const LoggedFile> files) {
  writing_ = false;
  // Without the lock another writer of this installation may have come between: no note then.
  if (!lock_.held()) {
    if (const auto mark = unlocked_mark_path(workspace_root_.path())) write_log_note(*mark, uuid_v4_simple());
    return forget_notes(workspace_root_.path());
  }
  const auto after = changes_folder_stamp(workspace_root_);
  if (!after) return forget_notes(workspace_root_.path());
  std::vector<std::string> stems;
  for (const auto& file : files) stems.emplace_back(name_stem(file.name));
  note_newest_after_write(workspace_root_, looked_, before_, *after, stems);
  note_own_changes_after_write(workspace_root_, before_, *after, files);
  if (unlocked_mark(workspace_root_.path()) != unlocked_mark_) forget_notes(workspace_root_.path());
}

}  // namespace tessak
