#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json/read.hpp"
#include "common/json/write.hpp"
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

  static json::ReadResult<KeyEpoch> read_json(const json::Value& value);
  json::Json to_json() const;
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

  static json::ReadResult<WorkspaceMember> read_json(const json::Value& value);
  json::Json to_json() const;
};

struct WorkspaceTeam {
  std::string created_by;
  std::vector<WorkspaceMember> members;

  static json::ReadResult<WorkspaceTeam> read_json(const json::Value& value);
  json::Json to_json() const;
};

struct WorkspaceManifestStorage {
  std::string kind;
  std::string created_by;

  static json::ReadResult<WorkspaceManifestStorage> read_json(const json::Value& value);
  json::Json to_json() const;
};

struct WorkspaceManifestCrypto {
  std::string mode;
  bool secrets_encrypted = true;
  std::optional<std::uint32_t> current_epoch;
  std::vector<KeyEpoch> epochs;

  static json::ReadResult<WorkspaceManifestCrypto> read_json(const json::Value& value);
  json::Json to_json() const;
};

struct WorkspaceManifest {
  std::string format;
  std::string id;
  std::string name;
  WorkspaceManifestStorage storage;
  WorkspaceManifestCrypto crypto;
  WorkspaceTeam team;

  static json::ReadResult<WorkspaceManifest> read_json(const json::Value& value);
  json::Json to_json() const;
};

// "local-owner", owner, named after USER, else USERNAME, else "Local admin", added now.
WorkspaceMember default_owner_member();
WorkspaceTeam default_team();
// A fresh "ws_" id, storage kind "local_folder", no epochs, the default team.
WorkspaceManifest new_manifest(std::string name);

// An empty roster becomes the default owner alone; a blank creator becomes the first member.
void normalize_team(WorkspaceManifest& manifest);

std::filesystem::path manifest_path(const std::filesystem::path& root);
// None when the root holds no manifest file.
Result<std::optional<WorkspaceManifest>> load_manifest(const std::filesystem::path& root);
// Creates the root when missing and replaces the manifest atomically; answers its path.
Result<std::filesystem::path> write_manifest(const std::filesystem::path& root, const WorkspaceManifest& manifest);

}  // namespace tessak
