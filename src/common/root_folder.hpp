#pragma once

#include <filesystem>
#include <memory>

#include "common/error.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// A folder that a command works in, opened once. Everything the command reads, writes, lists,
// creates, renames or removes below it is reached from this descriptor, never from its name
// again: in a folder that others may write (a team folder), another member who swaps the name
// for a link between a look at the folder and its use would otherwise lead the use elsewhere.
// Copies share the one descriptor, which closes with the last of them.
class RootFolder {
 public:
  // `path` is how the folder was reached (canonical where a walk resolved it): what errors and
  // answers name, and what paths that arrive from the page are compared with. It is never
  // opened again.
  RootFolder(UniqueFd folder, std::filesystem::path path);

  int fd() const { return folder_->get(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::shared_ptr<const UniqueFd> folder_;
  std::filesystem::path path_;
};

// The folder opened as given, links followed, and named as given: for a folder that is this
// user's alone (the application-data folder, a private temporary folder), where no one else can
// swap a name.
Result<RootFolder> open_root_as_given(const std::filesystem::path& folder);

}  // namespace tessak
