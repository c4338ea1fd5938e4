#include "sync/sync_state.hpp"

#include <system_error>

#include "common/files.hpp"
#include "common/time.hpp"

namespace tessak {

json::ReadResult<SyncStateFile> SyncStateFile::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"format", "pushMarker", "pullMarker", "headSeq", "updatedAt"};
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct SyncStateFile"));
  const auto r = TRY(json::RecordReader::open(value, "SyncStateFile", fields));
  SyncStateFile out;
  out.format = TRY(r.required<std::string>("format"));
  out.push_marker = TRY(r.optional<std::string>("pushMarker"));
  out.pull_marker = TRY(r.optional<std::string>("pullMarker"));
  out.head_seq = TRY(r.required<std::uint64_t>("headSeq"));
  out.updated_at = TRY(r.required<std::string>("updatedAt"));
  return out;
}

json::Json SyncStateFile::to_json() const {
  json::Json out = json::Json::object();
  out["format"] = format;
  out["pushMarker"] = push_marker ? json::Json(*push_marker) : json::Json(nullptr);
  out["pullMarker"] = pull_marker ? json::Json(*pull_marker) : json::Json(nullptr);
  out["headSeq"] = head_seq;
  out["updatedAt"] = updated_at;
  return out;
}

std::filesystem::path sync_state_path(const std::filesystem::path& workspace_root) {
  return workspace_root / ".tessak" / "notebook" / "sync" / "state.json";
}

Result<SyncStateFile> load_sync_state(const std::filesystem::path& workspace_root) {
  const auto path = sync_state_path(workspace_root);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return SyncStateFile{};
  const auto text = TRY(read_file_text(path));
  auto state = json::read_text<SyncStateFile>(text);
  if (!state) return SyncStateFile{};
  return std::move(*state);
}

Status save_sync_state(const std::filesystem::path& workspace_root, SyncStateFile& state) {
  state.updated_at = now_rfc3339();
  return write_file_atomic(sync_state_path(workspace_root), json::to_pretty(state.to_json()));
}

}  // namespace tessak
