#include "notes/notes_link_targets.hpp"

#include <fcntl.h>

#include <cerrno>

#include "common/files.hpp"
#include "common/planted_links.hpp"
#include "common/real_path.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

bool NotesLinkTargets::leads_outside(int folder_fd, const std::string& name, const std::filesystem::path& link,
                                     const struct stat& target) {
  const FileId seen{target.st_dev, target.st_ino};
  if (S_ISDIR(target.st_mode)) {
    if (const auto known = folders_outside_.find(seen); known != folders_outside_.end()) return known->second;
  }
  // The folder's answer is kept under the identity of what was resolved, never of what the walk
  // saw before: a link changed in between must not let an outside folder pass for an inside one.
  const UniqueFd fd(::openat(folder_fd, name.c_str(), O_PATH | O_CLOEXEC));
  struct stat resolved {};
  if (!fd || ::fstat(fd.get(), &resolved) != 0) return true;
  const auto canonical = canonical_path_of(fd.get(), link);
  const bool outside = !canonical || !path_is_within(*canonical, notes_root_);
  const FileId id{resolved.st_dev, resolved.st_ino};
  if (S_ISDIR(resolved.st_mode)) folders_outside_.emplace(id, outside);
  return outside || id != seen;
}

Result<std::string> read_linked_file(int folder_fd, const char* name, std::pair<dev_t, ino_t> seen,
                                     const std::filesystem::path& shown, std::size_t max_bytes) {
  // Held first, then compared, then read through what is held: a look at the link and a second
  // opening of it could each meet another link.
  const UniqueFd held(::openat(folder_fd, name, O_PATH | O_CLOEXEC));
  if (!held) return fail(app_error_from_errno(errno));
  struct stat info {};
  if (::fstat(held.get(), &info) != 0) return fail(app_error_from_errno(errno));
  if (std::pair{info.st_dev, info.st_ino} != seen) return fail(link_refused(shown));
  const std::string reopened = "/proc/self/fd/" + std::to_string(held.get());
  return read_regular_file_at(AT_FDCWD, reopened.c_str(), 0, shown, max_bytes);
}

}  // namespace tessak
