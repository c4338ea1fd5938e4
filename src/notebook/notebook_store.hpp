#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/files.hpp"
#include "common/root_folder.hpp"
#include "notebook/change_log_writer.hpp"
#include "notebook/device_id.hpp"
#include "notebook/notebook_change.hpp"
#include "notebook/pull_folders.hpp"

namespace tessak {

// What became of a pulled change's content.
struct PulledContent {
  // Why it was not written, naming its path; none once it is written.
  std::optional<std::string> refused;
  // The conflict copy that took a note whose local file differs, relative to the notes folder.
  std::optional<std::string> conflict_copy_path;
};

// Where the sync keeps its state of one workspace: a file of this installation's own folder (its
// application-data folder, which no one else writes into), or one below the workspace folder
// the run holds, reached from it and never through a link.
struct SyncStateLocation {
  std::optional<RootFolder> workspace;  // none: `path` is a file of this installation's own folder
  std::filesystem::path path;           // below `workspace` when there is one
  // As errors name it.
  std::filesystem::path shown() const { return workspace ? workspace->path() / path : path; }
};

// One workspace's notebook as its sync sees it: this installation's changes to push and their
// objects, the pulled changes to store with their objects, notes and device heads, and where
// the sync keeps its markers. Where any of it lies on disk is the notebook's own business.
//
// What a pull stores reaches the disk in batches: written (or staged) at once, made durable
// together by commit(), which alone saves the markers, once it has. A marker so never covers a
// change whose files a crash could still take back, and a change record takes its name only
// with the files it vouches for: a change in the log is one whose files are complete.
//
// All of it lies below the workspace folder that the run's opening holds (`workspace_root`),
// whose manifest said whose folder it is (`owner`): whatever stands at the folder's name
// meanwhile is never read or written.
class NotebookStore {
 public:
  NotebookStore(RootFolder workspace_root, NotebookFolderOwner owner);
  NotebookStore(const NotebookStore&) = delete;
  NotebookStore& operator=(const NotebookStore&) = delete;

  // This installation's id in the notebook's change records, made on first use.
  Result<std::string> installation_device_id() const;

  // This installation's changes after the push marker, in recording order (every one of them
  // without a marker): what the next push sends.
  Result<std::vector<NotebookChange>> own_changes_after(std::string_view device_id,
                                                        const std::optional<std::string>& after) const;
  // The id of this installation's newest change, none when it has none; `pushed` is its push
  // marker.
  Result<std::optional<std::string>> newest_own_change_id(std::string_view device_id,
                                                          const std::optional<std::string>& pushed) const;
  // The bytes of the change's object, checked against its object id, the hash of the content
  // the change recorded; Io naming the object's path when the file is missing, is a link or
  // anything but a regular file, is too large, or holds other bytes.
  Result<std::string> read_object(const NotebookChange& change) const;

  // Whether the change's content hash, and its object id when it names one, are those of the bytes.
  static bool names_content(const NotebookChange& change, std::string_view bytes);

  // Whether the change is in the log, or takes its place there at the next commit. Only a
  // regular file counts: anything else at its name is replaced by the record when it is stored.
  bool holds_change(const std::string& change_id);
  // Why the change's record cannot take its place in the log (a folder is there, which a file
  // never replaces), naming the path; none when it can.
  std::optional<std::string> change_file_blocked(const std::string& change_id);

  // Why the notes folder would not take a pulled change's content at its path; none when it
  // would. Asked before the content is fetched, so that a refused path costs nothing.
  static std::optional<std::string> refused_path(const NotebookChange& change);
  // Keeps a pulled change's content as an object of the log and writes it below the open notes
  // folder (the run's, opened once): a note never over a different local one (a conflict copy
  // takes it, named with this installation's `device_label`), any other file in place. A path
  // that the notes folder does not take refuses the content; a failure to keep the object fails.
  Result<PulledContent> store_pulled_content(const RootFolder& notes, const NotebookChange& change,
                                             std::span<const std::uint8_t> content, std::string_view device_label);
  // Puts the pulled change in the log (unless it is there) and makes it its device's head. A
  // change that applies `late`, after newer ones of its device, never takes the head back.
  Status log_pulled_change(const NotebookChange& change, bool late);

  // Bytes written for pulled changes since the last commit.
  std::size_t uncommitted_bytes() const { return files_.bytes(); }
  // Whether a device head waits for the next commit.
  bool has_uncommitted_heads() const { return !heads_.empty(); }
  // Makes everything stored since the last commit durable, then saves the markers.
  Status commit(const std::function<Status()>& save_markers);

  // The sync state file that the installations sharing the workspace folder once shared, kept
  // for this installation alone where the folder is its own.
  SyncStateLocation shared_sync_state_file() const;
  // Where this installation keeps its sync state of the workspace: beside its notebook device
  // id in its application-data folder where several installations may share the folder, so
  // that what one pushed or pulled never moves another's markers; the shared file otherwise.
  Result<SyncStateLocation> installation_sync_state_file() const;
  // Whether the change is in the log and was recorded by this installation.
  Result<bool> recorded_here(const std::string& change_id) const;

 private:
  struct PendingHead {
    std::string change_id;
    bool only_if_newer = false;
  };

  std::filesystem::path change_file(const std::string& change_id) const;
  Status write_heads();

  RootFolder workspace_root_;
  NotebookFolderOwner owner_;
  FlushBatch files_;                          // written since the last commit
  PullFolders folders_;                       // the folders written into since the last commit
  std::map<std::string, PendingHead> heads_;  // by device id, written at the next commit
  std::vector<LoggedFile> logged_;            // the change files staged since the last commit
  LogLockWait lock_wait_;                     // shared by the run's commits
};

}  // namespace tessak
