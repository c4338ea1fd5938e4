#include "common/root_folder.hpp"

#include <fcntl.h>

#include <cerrno>


namespace tessak {

RootFolder::RootFolder(UniqueFd folder, std::filesystem::path path)
    : folder_(std::make_shared<const UniqueFd>(std::move(folder))), path_(std::move(path)) {}

Result<RootFolder> open_root_as_given(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return fail(app_error_from_errno(errno));
  return RootFolder(std::move(fd), folder);
}

}  // namespace tessak
