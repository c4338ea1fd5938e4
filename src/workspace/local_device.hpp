#pragma once

#include <filesystem>
#include <string>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "workspace/device_identity.hpp"
#include "workspace/device_secrets.hpp"

namespace tessak {

// This installation's device in one workspace; its secret keys are zeroed when released.
struct LocalDevice {
  DeviceIdentity identity;
  DeviceKeys keys;
};

// The public identity of a device's keys, labelled and dated as given; writes nothing.
Result<DeviceIdentity> new_device_identity(const DeviceKeys& keys, std::string label, std::string created_at);

// The workspace's local device, made on first use: the first readable secret file of the
// devices folder whose wrapping key is in this machine's key store wins; none makes a new
// device with fresh keys. Secret files of other installations sharing the folder stay as
// they are. Every file is reached below the folder held open.
Result<LocalDevice> load_or_create_device(const RootFolder& root, const std::string& label,
                                          const std::string& created_at);
// The same for a caller that still names the folder by its path (workspace_folder_named).
Result<LocalDevice> load_or_create_device(const std::filesystem::path& root, const std::string& label,
                                          const std::string& created_at);

}  // namespace tessak
