/*
 * Maps a folder, identified by its device and inode, to one shared holder under a mutex. Entries
 * whose holders have all gone are dropped first, so every live connection to a folder shares the
 * first descriptor offered for it.
 */
#include "common/sqlite/held_folders.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "common/utf8.hpp"

namespace tessak::sqlite {

Result<std::shared_ptr<const RootFolder>> HeldFolders::hold(const RootFolder& folder) {
  struct stat status {};
  if (::fstat(folder.fd(), &status) != 0) {
    return fail(AppError::io(path_text(folder.path()) + ": " + os_error_text(errno)));
  }
  const Identity identity{status.st_dev, status.st_ino};
  std::lock_guard guard(mutex_);
  std::erase_if(held_, [](const auto& entry) { return entry.second.expired(); });
  auto& slot = held_[identity];
  if (auto held = slot.lock()) return held;
  auto held = std::make_shared<const RootFolder>(folder);
  slot = held;
  return held;
}

}  // namespace tessak::sqlite
