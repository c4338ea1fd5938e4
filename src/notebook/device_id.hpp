#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"

namespace tessak {

// This installation's id inside one workspace's notebook ("dev_" + 32 hex digits); made on
// first use and whenever its file holds only white space. It is not the key-derived device
// identity that the relay heads carry. A folder workspace keeps it per installation in the
// application-data folder ("notebook-devices/{workspace id}"), since several installations may
// share the folder; .tessak/notebook/local-device-id is written when missing and taken over
// from earlier versions while the folder has known only one device. The application-data
// workspace and a root without a manifest keep it in .tessak/notebook/local-device-id alone.
Result<std::string> notebook_device_id(const std::filesystem::path& workspace_root);

// Whose the workspace folder is, as the workspace's manifest says: the id of a folder workspace
// that several installations may share (shared_folder_workspace_id), none where the folder is
// this installation's alone.
struct NotebookFolderOwner {
  std::optional<std::string> shared_folder_id;
};

// The same for a caller that holds the workspace's manifest already (an opening checked
// against the file in this call), sparing another read of it.
Result<std::string> notebook_device_id(const std::filesystem::path& workspace_root, const NotebookFolderOwner& owner);

// Where a folder workspace's installation keeps its notebook device id
// ("{app-data}/notebook-devices/{workspace id}"), whose name the rest of what is this
// installation's own in that workspace shares; none where the workspace folder is this
// installation's alone (the application-data workspace, a root without a manifest).
Result<std::optional<std::filesystem::path>> installation_notebook_record(const std::filesystem::path& workspace_root);
Result<std::optional<std::filesystem::path>> installation_notebook_record(const NotebookFolderOwner& owner);

}  // namespace tessak
