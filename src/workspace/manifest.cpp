#include "workspace/manifest.hpp"

#include <cstdlib>

#include "common/files.hpp"
#include "common/record_files.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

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

Result<WorkspaceManifest> parse_manifest(std::string_view text) {
  auto manifest = TRY(read_record_text<WorkspaceManifest>(text));
  normalize_team(manifest);
  return manifest;
}

Result<std::optional<WorkspaceManifest>> load_manifest(const RootFolder& root) {
  // Never through a link: in a folder shared with others, the manifest could be made to lead
  // to any file of the reader's.
  const auto text = TRY(read_file_below(root, std::string(kManifestFileName)));
  if (!text) return std::optional<WorkspaceManifest>{};
  return std::optional<WorkspaceManifest>(TRY(parse_manifest(*text)));
}

Result<std::optional<WorkspaceManifest>> load_manifest(const std::filesystem::path& root) {
  return load_manifest(TRY(workspace_folder_named(root)));
}

Result<std::filesystem::path> write_manifest(const std::filesystem::path& root, const WorkspaceManifest& manifest) {
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) return fail(app_error_from_io(ec));
  const std::string text = json::to_pretty(json::write(manifest));
  // Every opening of the workspace writes the manifest back; when its bytes are what the file
  // already holds, replacing it with an fsync would change nothing but cost the time. A file
  // that cannot be read is simply written.
  const auto on_disk = read_file_below(root, std::string(kManifestFileName));
  if (on_disk && *on_disk && **on_disk == text) return manifest_path(root);
  TRY_STATUS(write_file_below(root, std::string(kManifestFileName), text));
  return manifest_path(root);
}

}  // namespace tessak
