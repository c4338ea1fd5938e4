#include "common/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "common/utf8.hpp"

namespace tessak {
namespace {

UniqueFd open_lock_file(const std::filesystem::path& path) {
  return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

AppError lock_error(const std::filesystem::path& path, const std::string& reason) {
  return AppError::io("cannot lock " + path_text(path) + ": " + reason);
}

Result<UniqueFd> open_lock_file_made(const std::filesystem::path& path) {
  UniqueFd file = open_lock_file(path);
  if (!file && errno == ENOENT) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return fail(lock_error(path, app_error_from_io(error).message()));
    file = open_lock_file(path);
  }
  if (!file) return fail(lock_error(path, os_error_text(errno)));
  return file;
}

// What flock answers where the file system gives no advisory locks at all.
bool locks_unsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

enum class Locking { Held, Busy, Unsupported, Failed };

Locking lock(int fd, int operation, int& error) {
  while (::flock(fd, operation) != 0) {
    error = errno;
    if (error == EINTR) continue;
    if (error == EWOULDBLOCK) return Locking::Busy;
    return locks_unsupported(error) ? Locking::Unsupported : Locking::Failed;
  }
  return Locking::Held;
}

// Asks without waiting, again and again, until the lock is had or `most` has passed: flock
// itself has no time-out. The pauses grow, so that a short hold by another writer costs little
// and a long one few wake-ups.
Locking lock_within(int fd, std::chrono::milliseconds most, int& error) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    const auto outcome = lock(fd, LOCK_EX | LOCK_NB, error);
    if (outcome != Locking::Busy) return outcome;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Locking::Busy;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

// NFS grants the lock only to a file open for writing, so everyone who may write into the shared
// folder must be able to open the lock file so. It is made with its creator's umask (commonly
// 0644, writable by the creator alone); its owner widens it to the folder's writers, which also
// mends a file an earlier version made. Best effort: a share may refuse the change. Only the
// owner's own file with no other name is widened: whoever writes into the shared folder can put
// there a second name (a hard link) of a file of the owner's that lies elsewhere, which would
// become writable by everyone; such a file is locked as it is.
void open_to_writers_of(int file_fd, const struct stat& file, int writers_folder_fd) {
  if (!S_ISREG(file.st_mode) || file.st_nlink != 1 || file.st_uid != ::geteuid()) return;
  struct stat folder {};
  if (::fstat(writers_folder_fd, &folder) != 0) return;
  const mode_t writers = folder.st_mode & 0222;
  const mode_t now = file.st_mode & 0777;
  const mode_t wanted = now | writers | (writers << 1);
  if (wanted != now) ::fchmod(file_fd, wanted);
}

}  // namespace

namespace {

Result<std::optional<UniqueFd>> hold_if_possible(UniqueFd file, const std::filesystem::path& shown,
                                                 std::optional<std::chrono::milliseconds> most) {
  int error = 0;
  switch (most ? lock_within(file.get(), *most, error) : lock(file.get(), LOCK_EX, error)) {
    case Locking::Held: return std::optional(std::move(file));
    case Locking::Busy:
    case Locking::Unsupported: return std::optional<UniqueFd>();
    case Locking::Failed: break;
  }
  return fail(lock_error(shown, os_error_text(error)));
}

}  // namespace

Result<std::optional<UniqueFd>> hold_file_lock_if_possible(const std::filesystem::path& path,
                                                           std::optional<std::chrono::milliseconds> most) {
  return hold_if_possible(TRY(open_lock_file_made(path)), path, most);
}

Result<std::optional<UniqueFd>> hold_file_lock_in(int folder_fd, const std::string& name,
                                                  const std::filesystem::path& shown,
                                                  std::optional<std::chrono::milliseconds> most) {
  // Without waiting, so that a pipe planted there cannot hold the opening.
  UniqueFd file(::openat(folder_fd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!file) return fail(lock_error(shown, os_error_text(errno)));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(lock_error(shown, os_error_text(errno)));
  if (!S_ISREG(info.st_mode)) return fail(lock_error(shown, "not a regular file"));
  return hold_if_possible(std::move(file), shown, most);
}

Result<BoundedFileLock> hold_file_lock_within(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                                              int writers_folder_fd, std::chrono::milliseconds wait) {
  // Opened for writing: NFS carries an exclusive flock as a byte-range lock across machines, and
  // that needs a file open for writing (EBADF otherwise). Without waiting, so that a pipe
  // planted there cannot hold the opening.
  constexpr int kFlags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  UniqueFd file(::openat(folder_fd, name.c_str(), O_RDWR | kFlags, 0666));
  bool read_only = false;
  if (!file && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // Another user's installation made the file, or the share is mounted read-only: read-only
    // still locks on a local file system.
    file = UniqueFd(::openat(folder_fd, name.c_str(), O_RDONLY | kFlags, 0666));
    read_only = true;
  }
  if (!file) return fail(lock_error(shown, errno == EISDIR ? "not a regular file" : os_error_text(errno)));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(lock_error(shown, os_error_text(errno)));
  if (!S_ISREG(info.st_mode)) return fail(lock_error(shown, "not a regular file"));
  open_to_writers_of(file.get(), info, writers_folder_fd);
  int error = 0;
  auto outcome = lock_within(file.get(), wait, error);
  // NFS refuses an exclusive lock on a file open only for reading: there is no lock to be had.
  if (outcome == Locking::Failed && read_only && error == EBADF) outcome = Locking::Unsupported;
  switch (outcome) {
    case Locking::Held: return BoundedFileLock{LockWait::Held, std::move(file)};
    case Locking::Busy: return BoundedFileLock{LockWait::Busy, std::move(file)};
    case Locking::Unsupported: return BoundedFileLock{LockWait::Unsupported, std::move(file)};
    case Locking::Failed: break;
  }
  return fail(lock_error(shown, os_error_text(error)));
}

}  // namespace tessak
