#pragma once

#include <filesystem>
#include <utility>

#include "common/error.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// Held for a whole sync run over this installation's sync state of one workspace: a run in
// another process of the same installation (the program started twice, the test host beside
// it) waits for it to end, as runs within one process wait for each other, so that nothing is
// posted twice and the head number only rises. An advisory lock (flock) on a file beside the
// state file ("{state name}.lock"); the system drops it with the process, so one that dies
// leaves nothing held.
class SyncStateLock {
 public:
  // Waits until no other run holds the state file.
  static Result<SyncStateLock> hold(const std::filesystem::path& state_file);

 private:
  explicit SyncStateLock(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;  // the lock goes with the descriptor
};

}  // namespace tessak
