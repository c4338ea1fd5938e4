#include "workspace/manifest.hpp"

#include <cstdlib>

#include "common/files.hpp"
#include "common/record_files.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"

namespace tessak {
namespace {

using json::Json;
using json::RecordReader;

template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// USER, else USERNAME; a variable that is unset or not valid UTF-8 counts as absent, an empty
// one is used as it is.
std::string owner_display_name() {
  for (const char* name : {"USER", "USERNAME"}) {
    const char* value = std::getenv(name);
    if (value && is_valid_utf8(value)) return value;
  }
  return "Local admin";
}

}  // namespace

json::ReadResult<KeyEpoch> KeyEpoch::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"epoch", "createdAt", "createdBy", "reason"};
  const auto r = TRY(RecordReader::open(value, "KeyEpoch", fields));
  KeyEpoch out;
  out.epoch = TRY(r.required<std::uint32_t>("epoch"));
  out.created_at = TRY(r.required<std::string>("createdAt"));
  out.created_by = TRY(r.required<std::string>("createdBy"));
  out.reason = TRY(r.required<std::string>("reason"));
  return out;
}

Json KeyEpoch::to_json() const {
  Json out = Json::object();
  out["epoch"] = epoch;
  out["createdAt"] = created_at;
  out["createdBy"] = created_by;
  out["reason"] = reason;
  return out;
}

json::ReadResult<WorkspaceMember> WorkspaceMember::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"id",     "displayName", "email",    "role",
                                                "status", "addedAt",     "deviceId", "signingPublicKey"};
  const auto r = TRY(RecordReader::open(value, "WorkspaceMember", fields));
  WorkspaceMember out;
  out.id = TRY(r.required<std::string>("id"));
  out.display_name = TRY(r.required<std::string>("displayName"));
  out.email = TRY(r.optional<std::string>("email"));
  out.role = TRY(r.required<WorkspaceRole>("role"));
  out.status = TRY(r.required<std::string>("status"));
  out.added_at = TRY(r.required<std::string>("addedAt"));
  out.device_id = TRY(r.optional<std::string>("deviceId"));
  out.signing_public_key = TRY(r.optional<std::string>("signingPublicKey"));
  return out;
}

Json WorkspaceMember::to_json() const {
  Json out = Json::object();
  out["id"] = id;
  out["displayName"] = display_name;
  out["email"] = optional_json(email);
  out["role"] = std::string(role_json_name(role));
  out["status"] = status;
  out["addedAt"] = added_at;
  out["deviceId"] = optional_json(device_id);
  out["signingPublicKey"] = optional_json(signing_public_key);
  return out;
}

json::ReadResult<WorkspaceTeam> WorkspaceTeam::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"createdBy", "members"};
  const auto r = TRY(RecordReader::open(value, "WorkspaceTeam", fields));
  WorkspaceTeam out;
  out.created_by = TRY(r.required<std::string>("createdBy"));
  out.members = TRY(r.required<std::vector<WorkspaceMember>>("members"));
  return out;
}

Json WorkspaceTeam::to_json() const {
  Json out = Json::object();
  out["createdBy"] = created_by;
  Json members_json = Json::array();
  for (const auto& member : members) members_json.push_back(member.to_json());
  out["members"] = std::move(members_json);
  return out;
}

json::ReadResult<WorkspaceManifestStorage> WorkspaceManifestStorage::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"kind", "createdBy"};
  const auto r = TRY(RecordReader::open(value, "WorkspaceManifestStorage", fields));
  WorkspaceManifestStorage out;
  out.kind = TRY(r.required<std::string>("kind"));
  out.created_by = TRY(r.required<std::string>("createdBy"));
  return out;
}

Json WorkspaceManifestStorage::to_json() const {
  Json out = Json::object();
  out["kind"] = kind;
  out["createdBy"] = created_by;
  return out;
}

json::ReadResult<WorkspaceManifestCrypto> WorkspaceManifestCrypto::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"mode", "secretsEncrypted", "currentEpoch", "epochs"};
  const auto r = TRY(RecordReader::open(value, "WorkspaceManifestCrypto", fields));
  WorkspaceManifestCrypto out;
  out.mode = TRY(r.required<std::string>("mode"));
  out.secrets_encrypted = TRY(r.required<bool>("secretsEncrypted"));
  out.current_epoch = TRY(r.optional<std::uint32_t>("currentEpoch"));
  // A missing list is empty; a null one is a type error.
  if (r.has("epochs")) out.epochs = TRY(r.required<std::vector<KeyEpoch>>("epochs"));
  return out;
}

Json WorkspaceManifestCrypto::to_json() const {
  Json out = Json::object();
  out["mode"] = mode;
  out["secretsEncrypted"] = secrets_encrypted;
  out["currentEpoch"] = optional_json(current_epoch);
  Json epochs_json = Json::array();
  for (const auto& epoch : epochs) epochs_json.push_back(epoch.to_json());
  out["epochs"] = std::move(epochs_json);
  return out;
}

json::ReadResult<WorkspaceManifest> WorkspaceManifest::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"format", "id", "name", "storage", "crypto", "team"};
  const auto r = TRY(RecordReader::open(value, "WorkspaceManifest", fields));
  WorkspaceManifest out;
  out.format = TRY(r.required<std::string>("format"));
  out.id = TRY(r.required<std::string>("id"));
  out.name = TRY(r.required<std::string>("name"));
  out.storage = TRY(r.required<WorkspaceManifestStorage>("storage"));
  out.crypto = TRY(r.required<WorkspaceManifestCrypto>("crypto"));
  // A missing team is the default team; a null one is a type error.
  out.team = r.has("team") ? TRY(r.required<WorkspaceTeam>("team")) : default_team();
  return out;
}

Json WorkspaceManifest::to_json() const {
  Json out = Json::object();
  out["format"] = format;
  out["id"] = id;
  out["name"] = name;
  out["storage"] = storage.to_json();
  out["crypto"] = crypto.to_json();
  out["team"] = team.to_json();
  return out;
}

WorkspaceMember default_owner_member() {
  WorkspaceMember member;
  member.id = std::string(kLocalOwnerId);
  member.display_name = owner_display_name();
  member.role = WorkspaceRole::Owner;
  member.status = "active";
  member.added_at = now_rfc3339();
  return member;
}

WorkspaceTeam default_team() {
  WorkspaceTeam team;
  team.members.push_back(default_owner_member());
  team.created_by = team.members.front().id;
  return team;
}

WorkspaceManifest new_manifest(std::string name) {
  WorkspaceManifest manifest;
  manifest.format = "tessak.workspace.v1";
  manifest.id = new_prefixed_id("ws_");
  manifest.name = std::move(name);
  manifest.storage = {"local_folder", "Tessak Desktop"};
  manifest.crypto = {"local_master_password", true, std::nullopt, {}};
  manifest.team = default_team();
  return manifest;
}

void normalize_team(WorkspaceManifest& manifest) {
  auto& team = manifest.team;
  if (team.members.empty()) {
    team.members.push_back(default_owner_member());
    team.created_by = team.members.front().id;
  }
  if (!is_blank(team.created_by)) return;
  team.created_by = team.members.front().id;
}

std::filesystem::path manifest_path(const std::filesystem::path& root) { return root / kManifestFileName; }

Result<std::optional<WorkspaceManifest>> load_manifest(const std::filesystem::path& root) {
  const auto path = manifest_path(root);
  auto manifest = TRY(read_record_file<WorkspaceManifest>(path));
  if (manifest) normalize_team(*manifest);
  return manifest;
}

Result<std::filesystem::path> write_manifest(const std::filesystem::path& root, const WorkspaceManifest& manifest) {
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) return fail(app_error_from_io(ec));
  TRY_STATUS(write_record_below(root, std::string(kManifestFileName), manifest.to_json()));
  return manifest_path(root);
}

}  // namespace tessak
