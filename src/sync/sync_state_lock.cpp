#include "sync/sync_state_lock.hpp"

#include "common/file_lock.hpp"

namespace tessak {

Result<SyncStateLock> SyncStateLock::hold(std::filesystem::path state_file) {
  auto lock_file = state_file;
  lock_file.replace_extension(".lock");
  auto held = TRY(hold_file_lock_if_possible(lock_file, std::nullopt));
  return SyncStateLock(std::move(state_file), held ? std::move(*held) : UniqueFd());
}

}  // namespace tessak
