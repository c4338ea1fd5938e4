#include "notebook/log_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

#include "notebook/log_note.hpp"

namespace tessak {
namespace {

UniqueFd open_lock_file(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (file || errno != ENOENT) return file;
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

}  // namespace

LogLock::LogLock(const std::filesystem::path& workspace_root) {
  auto path = log_note_path(workspace_root);
  if (!path) return;
  auto file = open_lock_file(path->replace_extension(".lock"));
  if (!file) return;
  // Taken on an open file of its own, so that two threads of one process exclude each other too.
  int locked = 0;
  do {
    locked = ::flock(file.get(), LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) file_ = std::move(file);
}

}  // namespace tessak
