#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// An exclusive advisory lock (flock) on the file at `path`, made with its folders when missing,
// for a holder that can go on without it: waits no longer than `most` (none: as long as it
// takes), and answers none when another holder kept the lock all that time, or when the file
// system takes no advisory lock on the file (as some network and FUSE file systems refuse it),
// where nothing could be excluded anyway. The open file answered holds the lock: closing it
// releases the lock, and the system drops it with a process that dies. The lock belongs to this
// open file, so two threads of one process that each hold it exclude each other too, and
// closing another descriptor of the file elsewhere never drops it. A file that cannot be made or
// opened is an Io error that names the path.
Result<std::optional<UniqueFd>> hold_file_lock_if_possible(const std::filesystem::path& path,
                                                           std::optional<std::chrono::milliseconds> most);

// The same for the entry `name` of an open folder (`shown` names it in errors), made when
// missing: no name above it is looked up again, and a link, a pipe or anything else that is not
// a plain file there is refused as an Io error.
Result<std::optional<UniqueFd>> hold_file_lock_in(int folder_fd, const std::string& name,
                                                  const std::filesystem::path& shown,
                                                  std::optional<std::chrono::milliseconds> most);

// How a bounded wait for a lock ended.
enum class LockWait {
  Held,         // the file holds the lock
  Busy,         // another holder kept it for the whole wait
  Unsupported,  // the file system takes no lock (some network shares): the caller goes on without
};

struct BoundedFileLock {
  LockWait outcome = LockWait::Unsupported;
  UniqueFd file;  // open in every outcome; holds the lock when Held
};

// The bounded wait for a lock shared through a folder that other installations may write: the
// entry `name` of the open folder, made when missing, readable by others and writable by every
// user who may write into the open folder `writers_folder_fd` (the shared folder), so that every
// installation sharing the folder, whoever runs it, takes the same lock; a link, a pipe or
// anything else that is not a plain file there is refused as an Io error naming `shown`, as is a
// file that cannot be opened. A file with another name as well (a hard link) is locked, never
// widened.
Result<BoundedFileLock> hold_file_lock_within(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                                              int writers_folder_fd, std::chrono::milliseconds wait);

}  // namespace tessak
