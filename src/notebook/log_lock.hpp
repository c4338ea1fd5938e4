#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

#include "common/unique_fd.hpp"

namespace tessak {

// How long a writer of a change log waits for the LogLock while another holds it, shared by the
// writers of one command (a note saved, a snapshot of many files, a folder moved): they run on
// the thread that answers every command, and another process of the installation may hold the
// lock for as long as it likes (stopped, in a debugger, hung on a network disk). Each waits a
// little, then goes on without the lock; once one has waited in vain, the others only ask, so
// that a command recording many changes does not wait once per change. Copies share the wait.
class LogLockWait {
 public:
  // Long enough for any write of another writer to end, short enough not to be felt as a freeze.
  static constexpr std::chrono::milliseconds kMost{1500};

  std::chrono::milliseconds next() const { return *waited_in_vain_ ? std::chrono::milliseconds(0) : kMost; }
  void waited_in_vain() { *waited_in_vain_ = true; }

 private:
  std::shared_ptr<std::atomic<bool>> waited_in_vain_ = std::make_shared<std::atomic<bool>>(false);
};

// One writer at a time, among this installation's threads and processes, of a workspace's change
// log and of the notes it keeps about that log (log_note.hpp): an advisory lock on a file beside
// the notes, held while the object lives. Looks at the log that write no note need not take it.
//
// When it is not held (another holder kept it past the wait, there is no application-data
// folder, or its file system takes no lock) the writer goes on without it but leaves no note,
// and the log is listed instead: nothing is lost, only the shortcut.
class LogLock {
 public:
  LogLock(const std::filesystem::path& workspace_root, LogLockWait wait);
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;

  bool held() const { return file_.valid(); }

 private:
  UniqueFd file_;  // closing it releases the lock
};

}  // namespace tessak
