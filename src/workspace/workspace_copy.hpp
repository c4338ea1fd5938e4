#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "application/app_state.hpp"
#include "common/error.hpp"
#include "workspace/workspace_info.hpp"

namespace tessak {

// Copies folders and regular files; symbolic links and other special entries are skipped,
// never followed. A missing source copies nothing.
Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& destination);

// A new folder workspace starting with the current database and notes, made current.
Result<WorkspaceInfo> copy_current_workspace(std::string_view name, std::string_view root_path,
                                             const std::optional<std::string>& notes_override, AppState& state);

}  // namespace tessak
