#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "common/time.hpp"
#include "notebook/changes_folder_stamp.hpp"
#include "notebook/log_lock.hpp"
#include "notebook/newest_change.hpp"

namespace tessak {

// A file that this installation puts into the change log: its name, and the device whose change
// it holds.
struct LoggedFile {
  std::string name;
  std::string device_id;
};

// This installation adding files to a workspace's change log (a recording, a pull): one writer
// at a time among its threads and processes (the LogLock, held while this lives), and each keeps
// this installation's notes about the log true as it writes, so that the next look at the log
// (the next recording's parent, the sync status) takes them at their word without listing it.
class ChangeLogWriter {
 public:
  // `clock` as look_at_changes_folder reads it; `wait` for the LogLock.
  ChangeLogWriter(RootFolder workspace_root, Clock clock, LogLockWait wait);
  // A write begun and never finished may have put some of its files in place: the notes go.
  ~ChangeLogWriter();
  ChangeLogWriter(const ChangeLogWriter&) = delete;
  ChangeLogWriter& operator=(const ChangeLogWriter&) = delete;

  // The newest change of the log, which the next change names as its parent.
  Result<std::optional<std::string>> newest_change_id();
  // Just before the files take their names in the folder.
  void before_write();
  // Once they have.
  void after_write(std::span<const LoggedFile> files);

 private:
  RootFolder workspace_root_;
  Clock clock_;
  LogLock lock_;
  std::optional<NewestChange> looked_;
  std::optional<ChangesFolderStamp> before_;
  std::optional<std::string> unlocked_mark_;  // as it was just before this writer's write
  bool writing_ = false;
};

}  // namespace tessak
