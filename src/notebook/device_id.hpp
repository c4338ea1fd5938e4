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

// Where a folder workspace's installation keeps its notebook device id
// ("{app-data}/notebook-devices/{workspace id}"), whose name the rest of what is this
// installation's own in that workspace shares; none where the workspace folder is this
// installation's alone (the application-data workspace, a root without a manifest).
Result<std::optional<std::filesystem::path>> installation_notebook_record(const std::filesystem::path& workspace_root);

}  // namespace tessak
