#include "notebook/device_head.hpp"

#include "common/files.hpp"
#include "common/json/write.hpp"
#include "common/time.hpp"
#include "notebook/notebook_paths.hpp"

namespace tessak {

Status write_device_head_file(const std::filesystem::path& workspace_root, const DeviceHeadFile& head) {
  json::Json out = json::Json::object();
  out["changeId"] = head.change_id;
  out["deviceId"] = head.device_id;
  out["format"] = kDeviceHeadFormat;
  out["updatedAt"] = head.updated_at;
  return write_file_atomic(notebook_heads_dir(workspace_root) / (head.device_id + ".json"), json::to_compact(out));
}

Status write_device_head(const std::filesystem::path& workspace_root, const std::string& device_id,
                         const std::string& change_id) {
  return write_device_head_file(workspace_root, {change_id, device_id, now_rfc3339()});
}

}  // namespace tessak
