#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/guarded.hpp"
#include "common/root_folder.hpp"
#include "common/sqlite/connection.hpp"
#include "workspace/workspace_info.hpp"

namespace tessak {

// Copies the folders and regular files of one folder held open into another, each file whole
// whatever its size, with its permission bits (no set-id or sticky bit); symbolic links and other
// special entries are skipped, never followed. A folder listed that cannot be opened by the time
// the copy reaches it (a link swapped in, an error) fails the copy, naming it; what was copied
// before stays. Nothing at the destination is written through: each file replaces whatever is at
// its name there, and a link where a folder goes is refused as an Io error naming it.
Status copy_folder(const RootFolder& source, const RootFolder& destination);

// A new folder workspace starting with the current database (`db`) and notes, made current.
Result<WorkspaceInfo> copy_current_workspace(std::string_view name, std::string_view root_path,
                                             const std::optional<std::string>& notes_override,
                                             Guarded<sqlite::Connection>& db, const MakeCurrent& make_current);

}  // namespace tessak
