/*
 * Takes the workspace log's advisory lock and keeps it for the LogLock's lifetime.
 */
#include "notebook/log_lock.hpp"

#include "common/file_lock.hpp"
#include "notebook/log_note.hpp"

namespace tessak {

LogLock::LogLock(const std::filesystem::path& workspace_root, LogLockWait wait) {
  auto path = log_note_path(workspace_root);
  if (!path) return;
  auto file = hold_file_lock_if_possible(path->replace_extension(".lock"), wait.next());
  if (file && *file) {
    file_ = std::move(**file);
  } else if (file) {
    // Only a wait that ended without the lock, not a failure, makes later writers stop waiting.
    wait.waited_in_vain();
  }
}

}  // namespace tessak
