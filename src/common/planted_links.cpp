#include "common/planted_links.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/utf8.hpp"

namespace tessak {
namespace {

// The entry's own status; none when nothing is there.
Result<std::optional<struct stat>> own_status(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return std::optional(info);
  if (errno == ENOENT) return std::optional<struct stat>{};
  return fail(AppError::io(path_text(path) + ": " + os_error_text(errno)));
}

}  // namespace

AppError link_refused(const std::filesystem::path& path) {
  return AppError::io("refusing to follow the symbolic link " + path_text(path));
}

Status refuse_linked_file(const std::filesystem::path& path) {
  const auto status = TRY(own_status(path));
  if (!status) return {};
  if (S_ISLNK(status->st_mode)) return fail(link_refused(path));
  if (S_ISREG(status->st_mode) && status->st_nlink != 1) {
    return fail(AppError::io(path_text(path) + " has other names as well (a hard link)"));
  }
  return {};
}

Status refuse_link_of_another_user(const std::filesystem::path& path) {
  const auto status = TRY(own_status(path));
  if (!status || !S_ISLNK(status->st_mode)) return {};
  if (status->st_uid == ::geteuid() || status->st_uid == 0) return {};
  return fail(link_refused(path));
}

}  // namespace tessak
