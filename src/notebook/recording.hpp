#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "common/time.hpp"
#include "notebook/log_lock.hpp"
#include "notebook/device_id.hpp"
#include "notebook/notebook_change.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

// The recording call: every write, rename, move and delete in the notes folder is recorded
// here after the change on disk (never before), so that snapshots and the sync learn of it. A
// failure to record fails the caller's command; the change on disk stays.

// What a recording needs of the workspace whose log it writes: the workspace folder as its
// opening holds it, below which the whole log (device id, changes, objects, heads) is reached,
// never through the folder's name, which whoever may write beside a team folder can point at
// another workspace meanwhile.
struct NotebookContext {
  RootFolder workspace_root;
  std::string workspace_id;
  std::string author_member_id;  // the local member, else the team's recorded creator
  // From the opening's manifest, read below the same folder.
  NotebookFolderOwner folder_owner;
  // The clock that the log's rules of time read.
  Clock clock = coarse_now;
  // The recordings made with one context (and its copies) wait out another writer of the log
  // once between them.
  LogLockWait lock_wait;
};

// The context of an opened workspace: another workspace's log is written with that
// workspace's own id and local member.
NotebookContext notebook_context_of(const WorkspaceContext& workspace);

// Whose the opened workspace's folder is, as its opening's manifest says.
NotebookFolderOwner notebook_folder_owner_of(const WorkspaceContext& workspace);

// The path relative to the (canonical) notes root, "/" between components; the root itself is
// "". A path that no longer exists counts by its parent folder, which must still exist.
// Other "invalid notebook path" or "notebook path is outside the notes root".
Result<std::string> notes_relative_path(const std::filesystem::path& notes_root, const std::filesystem::path& path);

// The same for a path that the notes guard has resolved already (canonical, inside the root):
// compared with the root again, but not looked up on disk a second time.
Result<std::string> notes_relative_path_of_resolved(const std::filesystem::path& notes_root,
                                                    const std::filesystem::path& resolved);

// Records one change of the file at `path` (for a delete or the old side of a move, where it
// was): the content, when given, is stored as an object; the newest change of the log is the
// parent; the device's head file follows.
Result<NotebookChange> record_notebook_change(const NotebookContext& context, const std::filesystem::path& notes_root,
                                              const std::filesystem::path& path, NotebookChangeKind kind,
                                              std::optional<std::string_view> content);

// The same for a path already made relative to the notes folder, for files whose folder is gone by
// the time they are recorded (the notes inside a folder that was renamed or deleted).
Result<NotebookChange> record_notebook_relative_change(const NotebookContext& context, std::string relative_path,
                                                       NotebookChangeKind kind,
                                                       std::optional<std::string_view> content);

// After writes, creations, imports and saves: records the file's current bytes, read below the
// notes folder the command opened.
Result<NotebookChange> record_notebook_file_change(const NotebookContext& context, const RootFolder& notes_root,
                                                   const std::filesystem::path& path, NotebookChangeKind kind);
}  // namespace tessak
