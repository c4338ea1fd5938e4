#pragma once

#include <filesystem>
#include <utility>

#include "common/error.hpp"
#include "common/unique_fd.hpp"
#include "notebook/notebook_store.hpp"

namespace tessak {

// Held for a whole sync run over this installation's sync state of one workspace: a run in
// another process of the same installation (the program started twice, the test host beside
// it) waits for it to end, as runs within one process wait for each other, so that nothing is
// posted twice and the head number only rises. An advisory lock (flock) on a file beside the
// state file ("{state name}.lock"), made in the folder the state file's location holds; the
// system drops it with the process, so one that dies leaves nothing held. Where the file system
// takes no lock, a run goes on without it, as the writers of the change log do: only runs within
// one process then wait for each other.
class SyncStateLock {
 public:
  // Waits, off the thread that answers commands, until no other run holds the state file.
  // An Io error naming the lock file when it cannot be made or opened.
  static Result<SyncStateLock> hold(SyncStateLocation state_file);

  // The state file that the lock is held over.
  const SyncStateLocation& state_file() const { return state_file_; }

 private:
  SyncStateLock(SyncStateLocation state_file, UniqueFd fd) : state_file_(std::move(state_file)), fd_(std::move(fd)) {}

  SyncStateLocation state_file_;
  UniqueFd fd_;  // the lock goes with the descriptor; none where the file system takes none
};

}  // namespace tessak
