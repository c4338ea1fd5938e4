#include "sync/sync_state_lock.hpp"

#include "common/file_lock.hpp"

namespace tessak {

Result<SyncStateLock> SyncStateLock::hold(const std::filesystem::path& state_file) {
  auto lock_file = state_file;
  lock_file.replace_extension(".lock");
  return SyncStateLock(TRY(hold_file_lock(lock_file)));
}

}  // namespace tessak
