#pragma once

#include <filesystem>
#include <string>

#include "common/error.hpp"

namespace tessak {

// This installation's id inside one workspace's notebook ("dev_" + 32 hex digits), kept in
// .tessak/notebook/local-device-id; made on first use and whenever the file holds only white
// space. It is not the key-derived device identity that the relay heads carry.
Result<std::string> notebook_device_id(const std::filesystem::path& workspace_root);

}  // namespace tessak
