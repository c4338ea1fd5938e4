#pragma once

#include <filesystem>
#include <string>

#include "common/error.hpp"
#include "common/files.hpp"
#include "common/root_folder.hpp"

namespace tessak {

inline constexpr std::string_view kDeviceHeadFormat = "tessak.notebook.head.v1";

// The newest change known from one notebook device; kept locally, never sent, read back only
// to keep it the newest.
struct DeviceHeadFile {
  std::string change_id;
  std::string device_id;
  std::string updated_at;
};

// Writes heads/{deviceId}.json compact with its keys in alphabetical order, replacing the
// device's earlier head. With a batch, the file reaches the disk at the batch's flush.
Status write_device_head_file(const RootFolder& workspace_root, const DeviceHeadFile& head,
                              FlushBatch* batch = nullptr);

// The head of a change just recorded or pulled, stamped with the time of writing.
Status write_device_head(const RootFolder& workspace_root, const std::string& device_id,
                         const std::string& change_id, FlushBatch* batch = nullptr);
// The same into the heads folder opened already (`heads_dir` names it in errors); with
// `only_if_newer`, not when the device's head already names a greater change id: for a change
// that arrives after newer ones of its device.
Status write_device_head_in(int heads_fd, const std::filesystem::path& heads_dir, const std::string& device_id,
                            const std::string& change_id, bool only_if_newer, FlushBatch* batch = nullptr);

}  // namespace tessak
