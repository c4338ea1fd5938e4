#pragma once

// The workspace as the other subsystems and start-up use it: the active workspace kept in
// AppState, opening and describing a workspace, the local member's role and its gates, the
// notes folder and the database. The workspace's own commands find the rest in
// workspace_admin.hpp; device identities, key grants and the files' layout stay inside.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "workspace/active_workspace.hpp"
#include "workspace/database.hpp"
#include "workspace/notes_root.hpp"
#include "workspace/team.hpp"
#include "workspace/workspace_info.hpp"
#include "workspace/workspace_open.hpp"
#include "workspace/workspace_role.hpp"

namespace tessak {

// The workspace registered under `id`, opened and described as for a switch to it; "workspace
// {id}" not found when none is.
Result<WorkspaceInfo> open_registered_workspace(std::string_view id);
// The workspace registered under `id`, opened as a change recorded in it sees it: its root,
// manifest and local device.
Result<WorkspaceContext> registered_workspace_context(std::string_view id);

// The id of the folder workspace at `root`, a folder that several installations may share;
// none for the application-data workspace (this installation's alone) and for a root whose
// manifest is missing or cannot be read.
std::optional<std::string> shared_folder_workspace_id(const RootFolder& root);
// The same for a caller that still names the folder by its path.
std::optional<std::string> shared_folder_workspace_id(const std::filesystem::path& root);
// The same from a manifest the caller holds already.
std::optional<std::string> shared_folder_workspace_id(const WorkspaceManifest& manifest);
// How many device identity files ("dev_*.json") the workspace at `root` holds: how many devices
// have ever joined it.
Result<std::size_t> device_identity_file_count(const RootFolder& root);
// The same for a caller that still names the folder by its path.
Result<std::size_t> device_identity_file_count(const std::filesystem::path& root);

}  // namespace tessak
