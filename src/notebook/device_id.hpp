#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// Whose the workspace folder is, as the manifest of the opening that holds it says: the id of a
// folder workspace that several installations may share (shared_folder_workspace_id), none where
// the folder is this installation's alone.
struct NotebookFolderOwner {
  std::optional<std::string> shared_folder_id;
};

// This installation's id inside one workspace's notebook ("dev_" + 32 hex digits); made on
// first use and whenever its file holds only white space. It is not the key-derived device
// identity that the relay heads carry. A folder workspace keeps it per installation in the
// application-data folder ("notebook-devices/{workspace id}"), since several installations may
// share the folder; .tessak/notebook/local-device-id is written when missing and taken over
// from earlier versions while the folder has known only one device. The application-data
// workspace keeps it in .tessak/notebook/local-device-id alone. Both files of the workspace are
// reached below the folder the opening holds, and `owner` is what that opening's manifest says:
// a folder put at the workspace's name meanwhile (another workspace's) lends it nothing.
Result<std::string> notebook_device_id(const RootFolder& workspace_root, const NotebookFolderOwner& owner);

// Where a folder workspace's installation keeps its notebook device id
// ("{app-data}/notebook-devices/{workspace id}"), whose name the rest of what is this
// installation's own in that workspace shares; none where the workspace folder is this
// installation's alone (the application-data workspace).
Result<std::optional<std::filesystem::path>> installation_notebook_record(const NotebookFolderOwner& owner);

}  // namespace tessak
