#include "sync/sync_state_lock.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>

namespace tessak {

Result<SyncStateLock> SyncStateLock::hold(const std::filesystem::path& state_file) {
  auto lock_file = state_file;
  lock_file.replace_extension(".lock");
  std::error_code error;
  std::filesystem::create_directories(lock_file.parent_path(), error);
  if (error) return fail(app_error_from_io(error));
  UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail(app_error_from_errno(errno));
  // flock, not fcntl: its lock belongs to this open file, so it also keeps apart two runs of
  // one process, and closing another descriptor of the file elsewhere never drops it.
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return fail(app_error_from_errno(errno));
  }
  return SyncStateLock(std::move(fd));
}

}  // namespace tessak
