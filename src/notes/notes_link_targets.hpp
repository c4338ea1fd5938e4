#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "common/error.hpp"

namespace tessak {

// Tells a walk over the notes folder whether a symbolic link it meets leads outside the folder.
// Links to folders are followed, so one folder is met under as many paths as there are ways
// down to it; the answer for a folder is kept by its device and inode for the whole walk, and
// each link costs a look-up rather than resolving a path that grows with the depth.
class NotesLinkTargets {
 public:
  // `notes_root`: the canonical path of the notes folder the walk opened.
  explicit NotesLinkTargets(std::filesystem::path notes_root) : notes_root_(std::move(notes_root)) {}

  // The link `name` of the open folder `folder_fd` (`link` its path as walked); `target`: the
  // status of what it led to when the walk looked. A link that cannot be resolved, or that leads
  // elsewhere by now, counts as leading outside.
  bool leads_outside(int folder_fd, const std::string& name, const std::filesystem::path& link,
                     const struct stat& target);

 private:
  using FileId = std::pair<dev_t, ino_t>;

  std::filesystem::path notes_root_;
  std::map<FileId, bool> folders_outside_;
};

// The bytes of the regular file that the link `name` of the open folder leads to, read only while
// it is the very file a walk found there (`seen`: its device and inode then): a link put in that
// one's place since is refused, naming `shown`, rather than followed elsewhere. No more than
// `max_bytes`, as read_file_text reads.
Result<std::string> read_linked_file(int folder_fd, const char* name, std::pair<dev_t, ino_t> seen,
                                     const std::filesystem::path& shown, std::size_t max_bytes);

}  // namespace tessak
