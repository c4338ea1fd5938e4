#include "common/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace tessak {
namespace {

UniqueFd open_lock_file(const std::filesystem::path& path) {
  return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

// What flock answers where the file system keeps no locks at all.
bool lock_unsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

AppError lock_file_error(const std::filesystem::path& shown, std::string_view why) {
  return AppError::io(fmt::format("cannot lock {}: {}", shown.string(), why));
}

}  // namespace

Result<UniqueFd> hold_file_lock(const std::filesystem::path& path) {
  UniqueFd file = open_lock_file(path);
  if (!file && errno == ENOENT) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return fail(app_error_from_io(error));
    file = open_lock_file(path);
  }
  if (!file) return fail(app_error_from_errno(errno));
  while (::flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return fail(app_error_from_errno(errno));
  }
  return file;
}

Result<BoundedFileLock> hold_file_lock_within(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                                              std::chrono::milliseconds wait) {
  // Read-only is enough to lock, and lets another user's installation lock the file it did not
  // make; without waiting, so that a pipe planted there cannot hold the opening.
  UniqueFd file(::openat(folder_fd, name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
  if (!file) return fail(lock_file_error(shown, std::error_code(errno, std::generic_category()).message()));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return fail(lock_file_error(shown, std::error_code(errno, std::generic_category()).message()));
  }
  if (!S_ISREG(info.st_mode)) return fail(lock_file_error(shown, "not a regular file"));

  // Holders keep the lock for a few milliseconds: short sleeps that grow find it soon after its
  // release without spinning on it.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) return BoundedFileLock{LockWait::Held, std::move(file)};
    const int error = errno;
    if (error == EINTR) continue;
    if (lock_unsupported(error)) return BoundedFileLock{LockWait::Unsupported, std::move(file)};
    if (error != EWOULDBLOCK) return fail(lock_file_error(shown, std::error_code(error, std::generic_category()).message()));
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return BoundedFileLock{LockWait::Busy, std::move(file)};
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(32));
  }
}

}  // namespace tessak
