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

// A workspace folder named by its path, opened once as open_folder_following_own_links opens it
// (made with its missing parents when missing): everything an opening reads or writes is then
// reached below it, never by the name again.
Result<RootFolder> workspace_folder_named(const std::filesystem::path& root);

// The workspace at the root as open_workspace_context opens it, or none when it cannot be opened:
// its folder gone, reached only past a link that another user put on the way (never followed),
// something else in its place (a file, or a pipe, which is never opened for reading), a folder
// that cannot be read, or an opening that fails (a manifest that cannot be read or does not
// parse, files the opening cannot write). Whoever may write where a shared folder lies can bring
// any of these about. Nothing is made where the folder is missing.
std::optional<WorkspaceContext> workspace_in_reach(const std::filesystem::path& root);

// The workspace at the root (opened as workspace_folder_named opens it), as a change recorded in
// it sees it: its folder, manifest and local device.
Result<WorkspaceContext> open_workspace_context(const std::filesystem::path& root);

// Opens the workspace in the folder the way its kind asks: the application-data folder holds the
// "local_app_data" workspace, any other folder a folder workspace.
Result<OpenedWorkspace> open_workspace(const RootFolder& root);
// Load or make the manifest ("Workspace", kind "local_folder"), then prepare.
Result<OpenedWorkspace> open_folder_workspace(const RootFolder& root);
// Load or make the default manifest ("local-default", "Personal", kind "local_app_data"),
// then prepare.
Result<OpenedWorkspace> open_app_data_workspace(const RootFolder& root);

// Makes `manifest` the workspace's manifest (a restored or a new workspace) with what every
// opening brings into place: the local device, the creator bound to it, key epoch 1 with its
// self-grant when the workspace has none. An opening of an existing manifest brings these into
// place by an edit of the file, and writes nothing when they are there.
// A new workspace is made only where, under the manifest's lock, the folder holds no manifest:
// another installation may be making one in the same folder at the same moment.
enum class ManifestOnDisk { Replace, Refuse };
Result<OpenedWorkspace> prepare_workspace(const RootFolder& root, WorkspaceManifest manifest,
                                          ManifestOnDisk on_disk = ManifestOnDisk::Replace);

// The folder a path that the user typed names, opened once as workspace_folder_named opens it;
// Other "invalid workspace path" for a path that names no folder to make (a missing one that ends
// in "..", or one without a folder above it).
Result<RootFolder> open_workspace_root(std::string_view path_text);

// The workspace at a folder (created when missing), opened and described; not registered,
// not made current.
Result<WorkspaceInfo> open_workspace_at(std::string_view path_text);
// The same for a folder held open.
Result<WorkspaceInfo> open_workspace_in(const RootFolder& root);

// Describes the workspace of the folder held open, making the folders it keeps its database and
// notes in when missing; the description holds the folder (WorkspaceInfo::folder).
Result<WorkspaceInfo> describe_workspace(const RootFolder& root, const WorkspaceManifest& manifest,
                                         const std::filesystem::path& manifest_path,
                                         const std::optional<std::string>& notes_override);

// The notes folder of the workspace held open: a folder of the user's choice, the notes folder of
// the home folder for the application-data workspace, else "notes" below the workspace folder
// (made when missing), each opened once as open_folder_following_own_links opens it.
Result<RootFolder> workspace_notes_dir(const RootFolder& root, std::string_view storage_kind,
                                       const std::optional<std::string>& notes_override);
// The same for a caller that still names the workspace folder by its path.
Result<RootFolder> workspace_notes_dir(const std::filesystem::path& root, std::string_view storage_kind,
                                       const std::optional<std::string>& notes_override);

// The active workspace, described and registered again (its entry moves to the end).
Result<WorkspaceInfo> current_workspace(const std::optional<std::string>& notes_override);

// A new folder workspace with data/, notes/, .tessak/ and a .gitignore; not made current.
Result<WorkspaceInfo> create_folder_workspace(std::string_view name, std::string_view root_path);

// Writes the .gitignore template unless the folder already has a .gitignore.
Status write_gitignore(const RootFolder& root);

// Moves the workspace's entry to the end of the registry and marks it active.
Status register_workspace(const WorkspaceInfo& info);

// Removes the temporary files that saves cut short (a kill, a crash) left in the notebook's
// history folders, once they are old enough that no write can still be on its way. Run once
// at start-up: these folders are large, and every recording would otherwise list them again.
void remove_stale_notebook_write_temps(const RootFolder& workspace_root);

}  // namespace tessak
