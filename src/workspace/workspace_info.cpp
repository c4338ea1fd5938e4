#include "workspace/workspace_info.hpp"

#include "common/utf8.hpp"

namespace tessak {

json::Json workspace_info_json(const WorkspaceInfo& info) {
  json::Json out = json::Json::object();
  out["id"] = info.id;
  out["name"] = info.name;
  out["storageKind"] = info.storage_kind;
  out["statusLabel"] = info.status_label;
  out["rootPath"] = path_text(info.root_path);
  out["manifestPath"] = path_text(info.manifest_path);
  out["databasePath"] = path_text(info.database_path);
  out["notesPath"] = path_text(info.notes_path);
  out["secretsEncrypted"] = info.secrets_encrypted;
  out["syncManagedBy"] = nullptr;
  out["currentUserRole"] = std::string(role_json_name(info.current_user_role));
  out["currentUserMemberId"] = info.current_user_member_id;
  out["currentUserDisplayName"] = info.current_user_display_name;
  out["canManageMembers"] = info.can_manage_members;
  out["currentKeyEpoch"] = info.current_key_epoch ? json::Json(*info.current_key_epoch) : json::Json(nullptr);
  out["deviceId"] = info.device_id;
  out["deviceFingerprint"] = info.device_fingerprint;
  return out;
}

Result<json::Json> workspace_info_response(Result<WorkspaceInfo> info) {
  if (!info) return fail(std::move(info).error());
  return workspace_info_json(*info);
}

}  // namespace tessak
