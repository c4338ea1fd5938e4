#pragma once

#include <filesystem>

#include "common/unique_fd.hpp"

namespace tessak {

// One writer at a time, among this installation's threads and processes, of a workspace's change
// log and of the notes it keeps about that log (log_note.hpp): an advisory lock on a file beside
// the notes, held while the object lives. Looks at the log that write no note need not take it.
//
// When there is no application-data folder, or its file system takes no lock, the lock is not
// held: the writer then goes on without it but leaves no note, and the log is listed instead.
class LogLock {
 public:
  explicit LogLock(const std::filesystem::path& workspace_root);
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;

  bool held() const { return file_.valid(); }

 private:
  UniqueFd file_;  // closing it releases the lock
};

}  // namespace tessak
