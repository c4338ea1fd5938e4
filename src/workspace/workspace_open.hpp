#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "workspace/manifest.hpp"
#include "workspace/workspace_info.hpp"

namespace tessak {

// A workspace after its preparation: the manifest brought up to date and where it was written.
struct OpenedWorkspace {
  WorkspaceManifest manifest;
  std::filesystem::path manifest_path;
  std::string local_device_id;
};

// The root of the registry's active entry (the first entry when none is marked active);
// NotFound "workspace" when the registry lists none. Neither tested nor canonicalised.
Result<std::filesystem::path> active_workspace_root();

Result<WorkspaceContext> open_active_workspace();

// Load or make the manifest ("Workspace", kind "local_folder"), then prepare.
Result<OpenedWorkspace> open_folder_workspace(const std::filesystem::path& root);
// Load or make the default manifest ("local-default", "Personal", kind "local_app_data"),
// then prepare.
Result<OpenedWorkspace> open_app_data_workspace(const std::filesystem::path& root);

// Makes `manifest` the workspace's manifest (a restored or a new workspace) with what every
// opening brings into place: the local device, the creator bound to it, key epoch 1 with its
// self-grant when the workspace has none. An opening of an existing manifest brings these into
// place by an edit of the file, and writes nothing when they are there.
// A new workspace is made only where, under the manifest's lock, the folder holds no manifest:
// another installation may be making one in the same folder at the same moment.
enum class ManifestOnDisk { Replace, Refuse };
Result<OpenedWorkspace> prepare_workspace(const std::filesystem::path& root, WorkspaceManifest manifest,
                                          ManifestOnDisk on_disk = ManifestOnDisk::Replace);

// The canonical form of an existing path; for a path that does not exist yet, its parent
// (created) in canonical form with the last component appended.
Result<std::filesystem::path> canonical_workspace_root(std::string_view path_text);

// The workspace at a folder (created when missing), opened and described; not registered,
// not made current.
Result<WorkspaceInfo> open_workspace_at(std::string_view path_text);

Result<WorkspaceInfo> describe_workspace(const std::filesystem::path& root, const WorkspaceManifest& manifest,
                                         const std::filesystem::path& manifest_path,
                                         const std::optional<std::string>& notes_override);

Result<RootFolder> workspace_notes_dir(const std::filesystem::path& root, std::string_view storage_kind,
                                                  const std::optional<std::string>& notes_override);

// The active workspace, described and registered again (its entry moves to the end).
Result<WorkspaceInfo> current_workspace(const std::optional<std::string>& notes_override);

// A new folder workspace with data/, notes/, .tessak/ and a .gitignore; not made current.
Result<WorkspaceInfo> create_folder_workspace(std::string_view name, std::string_view root_path);

// Writes the .gitignore template unless the root already has a .gitignore.
Status write_gitignore(const std::filesystem::path& root);

// Moves the workspace's entry to the end of the registry and marks it active.
Status register_workspace(const WorkspaceInfo& info);

// Removes the temporary files that saves cut short (a kill, a crash) left in the notebook's
// history folders, once they are old enough that no write can still be on its way. Run once
// at start-up: these folders are large, and every recording would otherwise list them again.
void remove_stale_notebook_write_temps(const std::filesystem::path& workspace_root);

}  // namespace tessak
