#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/files.hpp"
#include "common/root_folder.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// The folders a pull writes its files into, each opened once per batch and kept until the batch
// is committed, so that a file of a pulled change is created in its folder rather than below a
// walk from the root for each file. Every folder is opened below its root one component at a
// time, never through a symbolic link, as write_file_below opens it: a link planted later is
// never followed, since the folder is not looked up again. The notes folder itself is the one the
// run opened, whose name is never looked up at all.
class PullFolders {
 public:
  explicit PullFolders(RootFolder workspace_root);
  PullFolders(const PullFolders&) = delete;
  PullFolders& operator=(const PullFolders&) = delete;

  // The notebook's folder `name` ("objects", "changes", "heads"), made when missing; the batch
  // learns of the folders made.
  Result<int> log_folder(const std::string& name, FlushBatch& batch);
  // The same, only when it is there and a plain folder: none when it or a folder above it is
  // missing, or is anything else (a link is refused where the folder is made).
  Result<std::optional<int>> existing_log_folder(const std::string& name);
  // The path of the notebook's folder `name`, as errors name it.
  std::filesystem::path log_folder_path(const std::string& name) const;

  // The folder `relative` of the open notes folder (empty: the folder itself), made when missing.
  // None when it cannot be opened that plainly (a link on the way, even one that stays inside the
  // notes folder, or any failure): the caller then takes the path the careful way, which knows
  // what to follow and what to refuse, and names why.
  std::optional<int> notes_folder(const RootFolder& notes, const std::filesystem::path& relative, FlushBatch& batch);

  // Closes every kept folder: the next batch opens them afresh.
  void clear();

 private:
  Result<int> notebook_folder(FlushBatch* batch);

  RootFolder workspace_root_;  // the workspace folder the run holds: the log lies below it
  UniqueFd notebook_;
  std::map<std::string, UniqueFd> log_folders_;
  std::optional<RootFolder> notes_;  // the notes folder the kept ones lie below
  std::map<std::filesystem::path, UniqueFd> notes_folders_;
};

}  // namespace tessak
