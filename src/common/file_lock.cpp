#include "common/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

namespace tessak {
namespace {

UniqueFd open_lock_file(const std::filesystem::path& path) {
  return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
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

}  // namespace tessak
