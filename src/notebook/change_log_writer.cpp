#include "notebook/change_log_writer.hpp"

#include <vector>

#include "common/path_parts.hpp"
#include "notebook/log_note.hpp"
#include "notebook/own_changes.hpp"

namespace tessak {

ChangeLogWriter::ChangeLogWriter(std::filesystem::path workspace_root)
    : workspace_root_(std::move(workspace_root)), lock_(workspace_root_) {}

namespace {

// Notes that could otherwise still match the folder after a write they do not know of: a coarse
// clock can leave the folder's times as they were.
void forget_notes(const std::filesystem::path& workspace_root) {
  for (const auto kind : {"", "own-changes"}) {
    if (const auto path = log_note_path(workspace_root, kind)) forget_log_note(*path);
  }
}

}  // namespace

ChangeLogWriter::~ChangeLogWriter() {
  if (writing_) forget_notes(workspace_root_);
}

Result<std::optional<std::string>> ChangeLogWriter::newest_change_id() {
  looked_ = TRY(find_newest_change(workspace_root_));
  return looked_->id;
}

void ChangeLogWriter::before_write() {
  before_ = changes_folder_stamp(workspace_root_);
  writing_ = true;
}

void ChangeLogWriter::after_write(std::span<const LoggedFile> files) {
  writing_ = false;
  // Without the lock another writer of this installation may have come between: no note then.
  if (!lock_.held()) return forget_notes(workspace_root_);
  const auto after = changes_folder_stamp(workspace_root_);
  if (!after) return forget_notes(workspace_root_);
  std::vector<std::string> stems;
  for (const auto& file : files) stems.emplace_back(name_stem(file.name));
  note_newest_after_write(workspace_root_, looked_, before_, *after, stems);
  note_own_changes_after_write(workspace_root_, before_, *after, files);
}

}  // namespace tessak
