#include "notes/notes_link_targets.hpp"

#include <fcntl.h>

#include "common/real_path.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

bool NotesLinkTargets::leads_outside(const std::filesystem::path& link, const struct stat& target) {
  const FileId seen{target.st_dev, target.st_ino};
  if (S_ISDIR(target.st_mode)) {
    if (const auto known = folders_outside_.find(seen); known != folders_outside_.end()) return known->second;
  }
  // The folder's answer is kept under the identity of what was resolved, never of what the walk
  // saw before: a link changed in between must not let an outside folder pass for an inside one.
  const UniqueFd fd(::open(link.c_str(), O_PATH | O_CLOEXEC));
  struct stat resolved {};
  if (!fd || ::fstat(fd.get(), &resolved) != 0) return true;
  const auto canonical = canonical_path_of(fd.get(), link);
  const bool outside = !canonical || !path_is_within(*canonical, notes_root_);
  const FileId id{resolved.st_dev, resolved.st_ino};
  if (S_ISDIR(resolved.st_mode)) folders_outside_.emplace(id, outside);
  return outside || id != seen;
}

}  // namespace tessak
