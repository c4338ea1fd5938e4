#pragma once

#include <filesystem>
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

}  // namespace tessak
