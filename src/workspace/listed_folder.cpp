#include "workspace/listed_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/planted_links.hpp"
#include "common/rooted_files.hpp"
#include "common/utf8.hpp"

namespace tessak {

Result<UniqueFd> open_listed_folder(int folder_fd, const std::string& name, const std::filesystem::path& shown) {
  auto opened = TRY(open_sub_folder(folder_fd, name));
  if (opened) return std::move(*opened);
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(AppError::io(path_text(shown) + ": " + os_error_text(errno)));
  }
  // A folder that would not open was a link at that moment, whatever stands there again now.
  if (S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode)) return fail(link_refused(shown));
  return fail(AppError::io(path_text(shown) + ": " + os_error_text(ENOTDIR)));
}

}  // namespace tessak
