#pragma once

#include <filesystem>
#include <string_view>

#include "common/error.hpp"
#include "common/real_path.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// The one gate between paths that arrive from outside and the notes folder. Every command that
// reads or changes something inside the notes folder passes its path through here first. A path is
// taken to where it really leads (as `resolve_real_path` takes it: links followed, dangling ones
// included) and compared component by component (`path_is_within`) with the notes folder the
// command opened, as that opening named it. A path named below that folder's path is resolved from
// the open folder, never through the folder's name again, which another member who may write
// beside it could have swapped for a link meanwhile. What passes is then reached below the open
// folder (common/rooted_files), not by its name.

// The canonical form of a path that must lie inside the notes folder: Other "invalid path" for a
// path without parent or final name, Io when its parent cannot be resolved, Other "path is
// outside the notes vault" otherwise. The notes root itself passes.
Result<std::filesystem::path> guard_notes_path(const RootFolder& notes_root, std::string_view path);

// The same rule for runbook ids and comment threads, refused with "path is outside the vault".
Result<std::filesystem::path> guard_runbook_path(const RootFolder& notes_root, std::string_view path);

}  // namespace tessak
