/*
 * Takes the advisory lock over a sync state file for a whole run, first making the lock file's
 * folder below the workspace when the location names one.
 */
#include "sync/sync_state_lock.hpp"

#include "common/file_lock.hpp"
#include "common/rooted_files.hpp"

namespace tessak {

Result<SyncStateLock> SyncStateLock::hold(SyncStateLocation state_file) {
  auto lock_file = state_file.path;
  // Only the last extension is swapped, so "{id}.sync-state.json" gives "{id}.sync-state.lock".
  lock_file.replace_extension(".lock");
  std::optional<UniqueFd> held;
  if (state_file.workspace) {
    const auto folder = TRY(make_folders_below(*state_file.workspace, lock_file.parent_path()));
    held = TRY(hold_file_lock_in(folder.get(), lock_file.filename().native(), state_file.workspace->path() / lock_file,
                                 std::nullopt));
  } else {
    held = TRY(hold_file_lock_if_possible(lock_file, std::nullopt));
  }
  return SyncStateLock(std::move(state_file), held ? std::move(*held) : UniqueFd());
}

}  // namespace tessak
