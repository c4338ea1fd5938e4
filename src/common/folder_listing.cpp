/*
 * Lists a folder by reading its DIR stream to the end, skipping "." and ".." and keeping the
 * entries that a predicate accepts. The public functions differ only in how the stream is opened
 * and which predicate they pass.
 */
#include "common/folder_listing.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace tessak {
namespace {

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names the listing gives that `keep` accepts (the open listing, the entry).
template <class Keep>
Result<std::vector<std::string>> list_names(DIR* opened, Keep keep) {
  const std::unique_ptr<DIR, CloseDir> dir(opened);
  if (!dir) return fail(app_error_from_errno(errno));
  std::vector<std::string> names;
  while (true) {
    // readdir returns null both at the end and on error; only a nonzero errno, cleared here first,
    // tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return fail(app_error_from_errno(errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (keep(dir.get(), *entry)) names.emplace_back(name);
  }
  return names;
}

bool keep_every_name(DIR*, const dirent&) { return true; }

bool leads_to_regular_file(DIR* dir, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  // DT_UNKNOWN comes from file systems that report no type; a link or an unknown entry costs an
  // fstatat, which follows links.
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

Result<std::vector<std::string>> list_folder_names(const std::filesystem::path& folder) {
  return list_names(::opendir(folder.c_str()), keep_every_name);
}

Result<std::vector<std::string>> list_folder_names_at(int folder_fd) {
  // The listing reads through an opening of its own, which it closes.
  const int listing_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return fail(app_error_from_errno(errno));
  DIR* dir = ::fdopendir(listing_fd);
  if (!dir) {
    // On failure fdopendir takes no ownership, so the descriptor is closed here; errno is saved
    // first because close may change it.
    const int error = errno;
    ::close(listing_fd);
    return fail(app_error_from_errno(error));
  }
  return list_names(dir, keep_every_name);
}

Result<std::vector<std::string>> list_folder_file_names(const std::filesystem::path& folder) {
  return list_names(::opendir(folder.c_str()), leads_to_regular_file);
}

}  // namespace tessak
