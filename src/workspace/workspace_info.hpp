#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"
#include "workspace/manifest.hpp"
#include "workspace/workspace_role.hpp"

namespace tessak {

// An opened workspace as the role gate, the member and key commands and the sync receive it.
struct WorkspaceContext {
  // Opened once: every file of the workspace is reached below it.
  RootFolder root;
  WorkspaceManifest manifest;
  std::filesystem::path manifest_path;
  // This installation's device in the workspace.
  std::string local_device_id;
};

// A workspace as the workspace commands report it to the interface.
struct WorkspaceInfo {
  std::string id;
  std::string name;
  std::string storage_kind;
  std::string status_label;
  std::filesystem::path root_path;
  std::filesystem::path manifest_path;
  std::filesystem::path database_path;
  std::filesystem::path notes_path;
  bool secrets_encrypted = true;
  std::optional<std::string> sync_managed_by;  // always none: nothing manages a workspace folder
  WorkspaceRole current_user_role = WorkspaceRole::Owner;
  std::string current_user_member_id;
  std::string current_user_display_name;
  bool can_manage_members = true;
  std::optional<std::uint32_t> current_key_epoch;
  std::string device_id;
  std::string device_fingerprint;
  // The folder the description was made from, held open (never answered): making the workspace
  // current opens its database in it, not by root_path again. None where no folder was opened.
  std::optional<RootFolder> folder;
};

template <>
struct json::Describe<WorkspaceInfo> {
  static constexpr auto record = json::describe_record<WorkspaceInfo>(
      "WorkspaceInfo", json::required("id", &WorkspaceInfo::id), json::required("name", &WorkspaceInfo::name),
      json::required("storageKind", &WorkspaceInfo::storage_kind),
      json::required("statusLabel", &WorkspaceInfo::status_label),
      json::required("rootPath", &WorkspaceInfo::root_path),
      json::required("manifestPath", &WorkspaceInfo::manifest_path),
      json::required("databasePath", &WorkspaceInfo::database_path),
      json::required("notesPath", &WorkspaceInfo::notes_path),
      json::required("secretsEncrypted", &WorkspaceInfo::secrets_encrypted),
      json::optional("syncManagedBy", &WorkspaceInfo::sync_managed_by, json::WhenAbsent::null),
      json::required("currentUserRole", &WorkspaceInfo::current_user_role),
      json::required("currentUserMemberId", &WorkspaceInfo::current_user_member_id),
      json::required("currentUserDisplayName", &WorkspaceInfo::current_user_display_name),
      json::required("canManageMembers", &WorkspaceInfo::can_manage_members),
      json::optional("currentKeyEpoch", &WorkspaceInfo::current_key_epoch, json::WhenAbsent::null),
      json::required("deviceId", &WorkspaceInfo::device_id),
      json::required("deviceFingerprint", &WorkspaceInfo::device_fingerprint));
};

// The folder the description holds; Other "workspace folder {root} is not open" for one made
// without it.
Result<RootFolder> held_folder(const WorkspaceInfo& info);

// Makes a workspace current for a command that ends on another workspace: the caller's
// business (sessions, vault key, database), called exactly where the switch belongs.
using MakeCurrent = std::function<Result<WorkspaceInfo>(WorkspaceInfo)>;

// The reply of a command that answers a WorkspaceInfo: the object, or the error.
Result<json::Json> workspace_info_response(Result<WorkspaceInfo> info);

}  // namespace tessak
