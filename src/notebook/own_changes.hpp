#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "notebook/change_log_writer.hpp"
#include "notebook/changes_folder_stamp.hpp"
#include "notebook/notebook_change.hpp"

namespace tessak {

// This installation's changes (those whose `deviceId` is `device_id`) whose id is greater than
// `after` in byte order, every one of them when `after` is none, in file-name order: what the
// next push sends, and what the sync status counts.
//
// Found without reading the whole log: change ids begin with their UTC stamp, so only the files
// named after `after` can hold such a change, and those are the only change files opened, with
// any file whose name is not a change id (its name says nothing of its content). Of those, a
// file that an earlier look already found to be another device's is not opened again while the
// names after that look's starting point are still the same ones (a file arriving from any hand,
// another installation on a shared folder included, changes them and makes it look again).
// While the folder is still in the state that look's note (or a writer of this installation
// keeping it up to date) names, the folder is not even listed. The first file opened that cannot
// be read or parsed fails the look.
// `clock` as look_at_changes_folder reads it.
Result<std::vector<NotebookChange>> own_changes_after(const RootFolder& workspace_root,
                                                      std::string_view device_id,
                                                      const std::optional<std::string>& after, const Clock& clock);

// The id of this installation's newest change in the whole log, none when it has none. `pushed`
// is its push marker: the last change it pushed, so the newest is that one unless a later one
// of its own follows.
Result<std::optional<std::string>> newest_own_change_id(const RootFolder& workspace_root,
                                                        std::string_view device_id,
                                                        const std::optional<std::string>& pushed, const Clock& clock);

// After a writer holding the LogLock put `files` into the folder, which was in the state `before`
// just before and is in `after` now: the note of an earlier look that held for `before` takes
// them in, so that the next look needs no listing either. Never fails a write.
void note_own_changes_after_write(const RootFolder& workspace_root,
                                  const std::optional<ChangesFolderStamp>& before, const ChangesFolderStamp& after,
                                  std::span<const LoggedFile> files);

}  // namespace tessak
