/*
 * Serializes a device head and writes it either by path below the workspace folder or by name
 * inside an already open heads folder. The by-name write can first read the stored head back,
 * through StoredHead, which describes only the change id, and skip the write when that id is
 * greater.
 */
#include "notebook/device_head.hpp"

#include "common/rooted_files.hpp"
#include "common/json/record.hpp"
#include "common/json/write.hpp"
#include "common/time.hpp"
#include "notebook/notebook_paths.hpp"

namespace tessak {

namespace {

struct StoredHead {
  std::string change_id;
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<StoredHead> {
  static constexpr auto record =
      describe_record<StoredHead>("StoredHead", required("changeId", &StoredHead::change_id));
};
}  // namespace tessak::json

namespace tessak {
namespace {

std::filesystem::path head_relative_path(const std::string& device_id) {
  // For example, device "dev_ab" gives heads/dev_ab.json under the notebook folder; the id goes
  // into the name as given.
  return notebook_relative_dir() / "heads" / (device_id + ".json");
}

std::string head_file_text(const DeviceHeadFile& head) {
  json::Json out = json::Json::object();
  out["changeId"] = head.change_id;
  out["deviceId"] = head.device_id;
  // The format comes from the constant, not from the head, so every written file carries the
  // current format.
  out["format"] = kDeviceHeadFormat;
  out["updatedAt"] = head.updated_at;
  return json::to_compact(out);
}

// Whether the stored head text names a change id greater than `change_id`; a head that cannot
// be read names none.
bool names_newer(const Result<std::optional<std::string>>& text, const std::string& change_id) {
  if (!text || !*text) return false;
  const auto stored = json::read_text<StoredHead>(**text);
  // Byte-wise string comparison: an equal id is not newer, so writing the same change id again
  // still proceeds and refreshes updatedAt.
  return stored && stored->change_id > change_id;
}

}  // namespace

Status write_device_head_file(const RootFolder& workspace_root, const DeviceHeadFile& head,
                              FlushBatch* batch) {
  return write_file_below(workspace_root, head_relative_path(head.device_id), head_file_text(head), std::nullopt,
                          batch);
}

Status write_device_head(const RootFolder& workspace_root, const std::string& device_id,
                         const std::string& change_id, FlushBatch* batch) {
  return write_device_head_file(workspace_root, {change_id, device_id, now_rfc3339()}, batch);
}

Status write_device_head_in(int heads_fd, const std::filesystem::path& heads_dir, const std::string& device_id,
                            const std::string& change_id, bool only_if_newer, FlushBatch* batch) {
  const std::string name = device_id + ".json";
  // The read and the write use the same name in the same open folder.
  if (only_if_newer && names_newer(read_file_in(heads_fd, name, heads_dir / name), change_id)) return {};
  return write_file_in(heads_fd, name, head_file_text({change_id, device_id, now_rfc3339()}), heads_dir / name,
                       std::nullopt, batch);
}

}  // namespace tessak
