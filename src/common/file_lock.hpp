#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "common/error.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// Waits for an exclusive advisory lock (flock) on the file at `path`, made with its folders when
// missing, and answers the open file that holds it: closing it releases the lock, and the system
// drops it with a process that dies. The lock belongs to this open file, so two threads of one
// process that each hold it exclude each other too, and closing another descriptor of the file
// elsewhere never drops it.
Result<UniqueFd> hold_file_lock(const std::filesystem::path& path);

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

// For a lock on a thread that must never stall for long (the one that answers commands): waits
// at most `wait` for the exclusive lock on the entry `name` of the open folder. The file is made
// when missing, readable by others, so that every installation sharing the folder takes the
// same lock; a link, a pipe or anything else that is not a plain file there is refused as an Io
// error naming `shown`, as is a file that cannot be opened.
Result<BoundedFileLock> hold_file_lock_within(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                                              std::chrono::milliseconds wait);

}  // namespace tessak
