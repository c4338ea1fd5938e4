#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "notebook/changes_folder_stamp.hpp"

namespace tessak {

// The newest change id of a log (`newest_change_id`), with the folder's state it was found in.
struct NewestChange {
  std::optional<std::string> id;
  ChangesFolderLook look;
  // Whether no change can have come since the look without changing the folder's stamp.
  bool firm = false;
};

// The newest change of the log, found without listing the whole folder on every recording:
// this installation's writers of the log leave a note of the newest id and of the folder's state
// after each write, and while the folder is still in that state (no change file came or went
// since, from whatever hand: another installation on a shared folder, a file placed by hand) the
// note answers. Otherwise the folder is listed as before. For a writer that holds the LogLock;
// `clock` as look_at_changes_folder reads it.
Result<NewestChange> find_newest_change(const RootFolder& workspace_root, const Clock& clock);

// After a writer holding the LogLock put the change files `stems` (their names without ".json")
// into the folder, which was in the state `before` just before and is in `after` now: leaves
// the note for the next look. What the writer's own look found (`looked`) or the note it left
// holds when the folder was still in that state just before the write; then the newest is that
// one or a file written. Never fails a write: without a note the next look lists the folder.
void note_newest_after_write(const RootFolder& workspace_root, const std::optional<NewestChange>& looked,
                             const std::optional<ChangesFolderStamp>& before, const ChangesFolderStamp& after,
                             std::span<const std::string> stems);

// Whether the folder is in the state that this installation's last write of the log left it in.
bool left_by_own_write(const RootFolder& workspace_root, const ChangesFolderStamp& stamp);

}  // namespace tessak
