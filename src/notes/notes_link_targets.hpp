#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <utility>

namespace tessak {

// Tells a walk over the notes folder whether a symbolic link it meets leads outside the folder.
// Links to folders are followed, so one folder is met under as many paths as there are ways
// down to it; the answer for a folder is kept by its device and inode for the whole walk, and
// each link costs a look-up rather than resolving a path that grows with the depth.
class NotesLinkTargets {
 public:
  // `notes_root` in canonical form.
  explicit NotesLinkTargets(std::filesystem::path notes_root) : notes_root_(std::move(notes_root)) {}

  // `link`: the link's path; `target`: the status of what it led to when the walk looked. A link
  // that cannot be resolved, or that leads elsewhere by now, counts as leading outside.
  bool leads_outside(const std::filesystem::path& link, const struct stat& target);

 private:
  using FileId = std::pair<dev_t, ino_t>;

  std::filesystem::path notes_root_;
  std::map<FileId, bool> folders_outside_;
};

}  // namespace tessak
