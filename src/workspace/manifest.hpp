#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"
#include "workspace/workspace_role.hpp"

namespace tessak {

inline constexpr std::string_view kManifestFileName = "tessak.workspace.json";
inline constexpr std::string_view kLocalOwnerId = "local-owner";

// One key epoch; the workspace key itself lives only in key grants.
struct KeyEpoch {
  std::uint32_t epoch = 0;
  std::string created_at;
  std::string created_by;
  std::string reason;
};

template <>
struct json::Describe<KeyEpoch> {
  static constexpr auto record = json::describe_record<KeyEpoch>(
      "KeyEpoch", json::required("epoch", &KeyEpoch::epoch), json::required("createdAt", &KeyEpoch::created_at),
      json::required("createdBy", &KeyEpoch::created_by), json::required("reason", &KeyEpoch::reason));
};

struct WorkspaceMember {
  std::string id;
  std::string display_name;
  std::optional<std::string> email;
  WorkspaceRole role = WorkspaceRole::Owner;
  std::string status;
  std::string added_at;
  std::optional<std::string> device_id;
  std::optional<std::string> signing_public_key;
};

template <>
struct json::Describe<WorkspaceMember> {
  static constexpr auto record = json::describe_record<WorkspaceMember>(
      "WorkspaceMember", json::required("id", &WorkspaceMember::id),
      json::required("displayName", &WorkspaceMember::display_name),
      json::optional("email", &WorkspaceMember::email, json::WhenAbsent::null),
      json::required("role", &WorkspaceMember::role), json::required("status", &WorkspaceMember::status),
      json::required("addedAt", &WorkspaceMember::added_at),
      json::optional("deviceId", &WorkspaceMember::device_id, json::WhenAbsent::null),
      json::optional("signingPublicKey", &WorkspaceMember::signing_public_key, json::WhenAbsent::null));
};

struct WorkspaceTeam {
  std::string created_by;
  std::vector<WorkspaceMember> members;
};

template <>
struct json::Describe<WorkspaceTeam> {
  static constexpr auto record =
      json::describe_record<WorkspaceTeam>("WorkspaceTeam", json::required("createdBy", &WorkspaceTeam::created_by),
                                           json::required("members", &WorkspaceTeam::members));
};

struct WorkspaceManifestStorage {
  std::string kind;
  std::string created_by;
};

template <>
struct json::Describe<WorkspaceManifestStorage> {
  static constexpr auto record = json::describe_record<WorkspaceManifestStorage>(
      "WorkspaceManifestStorage", json::required("kind", &WorkspaceManifestStorage::kind),
      json::required("createdBy", &WorkspaceManifestStorage::created_by));
};

struct WorkspaceManifestCrypto {
  std::string mode;
  bool secrets_encrypted = true;
  std::optional<std::uint32_t> current_epoch;
  std::vector<KeyEpoch> epochs;
};

template <>
struct json::Describe<WorkspaceManifestCrypto> {
  // A missing list of epochs is empty; a null one is a type error.
  static constexpr auto record = json::describe_record<WorkspaceManifestCrypto>(
      "WorkspaceManifestCrypto", json::required("mode", &WorkspaceManifestCrypto::mode),
      json::required("secretsEncrypted", &WorkspaceManifestCrypto::secrets_encrypted),
      json::optional("currentEpoch", &WorkspaceManifestCrypto::current_epoch, json::WhenAbsent::null),
      json::absent_as("epochs", &WorkspaceManifestCrypto::epochs, &json::empty_value<std::vector<KeyEpoch>>));
};

// "local-owner", owner, named after USER, else USERNAME, else "Local admin", added now.
WorkspaceMember default_owner_member();
WorkspaceTeam default_team();

struct WorkspaceManifest {
  std::string format;
  std::string id;
  std::string name;
  WorkspaceManifestStorage storage;
  WorkspaceManifestCrypto crypto;
  WorkspaceTeam team;
};

template <>
struct json::Describe<WorkspaceManifest> {
  // A missing team is the default team; a null one is a type error.
  static constexpr auto record = json::describe_record<WorkspaceManifest>(
      "WorkspaceManifest", json::required("format", &WorkspaceManifest::format),
      json::required("id", &WorkspaceManifest::id), json::required("name", &WorkspaceManifest::name),
      json::required("storage", &WorkspaceManifest::storage), json::required("crypto", &WorkspaceManifest::crypto),
      json::absent_as("team", &WorkspaceManifest::team, &default_team));
};
// A fresh "ws_" id, storage kind "local_folder", no epochs, the default team.
WorkspaceManifest new_manifest(std::string name);

// An empty roster becomes the default owner alone; a blank creator becomes the first member.
void normalize_team(WorkspaceManifest& manifest);

std::filesystem::path manifest_path(const std::filesystem::path& root);
// A manifest from the bytes of its file, its team normalised as load_manifest gives it.
Result<WorkspaceManifest> parse_manifest(std::string_view text);
// None when the folder holds no manifest file.
Result<std::optional<WorkspaceManifest>> load_manifest(const RootFolder& root);
// The same for a caller that still names the folder by its path (workspace_folder_named).
Result<std::optional<WorkspaceManifest>> load_manifest(const std::filesystem::path& root);
// Creates the root when missing and replaces the manifest atomically; answers its path. For a
// manifest nobody else can be changing (a test's fixture); an edit of a workspace's manifest
// goes through update_manifest (manifest_update.hpp).
Result<std::filesystem::path> write_manifest(const std::filesystem::path& root, const WorkspaceManifest& manifest);

}  // namespace tessak
