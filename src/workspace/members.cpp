#include "workspace/members.hpp"

#include <algorithm>
#include <limits>

#include "common/rooted_files.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "workspace/file_updates.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/local_device.hpp"
#include "workspace/manifest_update.hpp"
#include "workspace/team.hpp"

namespace tessak {
namespace {

// A remaining member's device that receives the new epoch's grant.
struct GrantRecipient {
  const WorkspaceMember* member;
  DeviceIdentity identity;
};

// Every remaining member device whose identity is on file, each id checked for the path it
// will name: found before anything is written, so that a bad entry fails the removal while
// grants and manifest still agree.
Result<std::vector<GrantRecipient>> grant_recipients(const RootFolder& root,
                                                     const WorkspaceManifest& manifest) {
  std::vector<GrantRecipient> recipients;
  for (const auto& member : manifest.team.members) {
    if (!member.device_id) continue;
    TRY(key_grant_relative_path(member.id, *member.device_id));
    auto identity = TRY(read_device_identity(root, *member.device_id));
    if (identity) recipients.push_back({&member, std::move(*identity)});
  }
  return recipients;
}

// Seals the new epoch's key to every recipient.
Status grant_new_epoch(const RootFolder& root, const WorkspaceManifest& manifest,
                       const std::vector<GrantRecipient>& recipients, std::uint32_t epoch, const WorkspaceKey& key,
                       const LocalDevice& device, const std::string& now) {
  for (const auto& [member, identity] : recipients) {
    const auto grant = TRY(issue_key_grant(manifest.id, epoch, key, member->id, identity,
                                           role_json_name(member->role), device.keys.signing, now));
    TRY_STATUS(write_key_grant(root, grant));
  }
  return {};
}

}  // namespace

Result<std::vector<WorkspaceMember>> workspace_members(const WorkspaceContext& workspace) {
  return workspace.manifest.team.members;
}

// Each change is an edit of the manifest as it is on disk when the change is made, checked
// against the roster found there: the roster of the call's opening may be out of date by then.
Result<std::vector<WorkspaceMember>> workspace_add_member(const WorkspaceContext& workspace,
                                                          std::string_view display_name,
                                                          const std::optional<std::string>& email, WorkspaceRole role) {
  const auto add = [&](WorkspaceManifest& manifest) -> Result<bool> {
    TRY_STATUS(require_member_manager(manifest, workspace.local_device_id));
    if (role == WorkspaceRole::Owner) return fail(AppError::other("new members cannot be added as owner"));
    const std::string_view name = trim_unicode_white_space(display_name);
    if (name.empty()) return fail(AppError::other("member name cannot be empty"));
    std::optional<std::string> trimmed_email;
    if (email && !is_blank(*email)) trimmed_email = std::string(trim_unicode_white_space(*email));

    WorkspaceMember member;
    member.id = new_prefixed_id("mem_");
    member.display_name = std::string(name);
    member.email = std::move(trimmed_email);
    member.role = role;
    member.status = "active";
    member.added_at = now_rfc3339();
    manifest.team.members.push_back(std::move(member));
    return true;
  };
  return std::move(TRY(update_manifest(workspace.root, add)).team.members);
}

Result<std::vector<WorkspaceMember>> workspace_update_member_role(const WorkspaceContext& workspace,
                                                                  std::string_view member_id, WorkspaceRole role) {
  const auto update = [&](WorkspaceManifest& manifest) -> Result<bool> {
    TRY_STATUS(require_member_manager(manifest, workspace.local_device_id));
    if (role == WorkspaceRole::Owner) return fail(AppError::other("owner role cannot be assigned here"));
    auto& team = manifest.team;
    const auto found = std::find_if(team.members.begin(), team.members.end(),
                                    [&](const WorkspaceMember& member) { return member.id == member_id; });
    if (found == team.members.end()) return fail(AppError::not_found("member " + std::string(member_id)));
    if (found->id == team.created_by || found->role == WorkspaceRole::Owner) {
      return fail(AppError::other("workspace owner role cannot be changed"));
    }
    found->role = role;
    return true;
  };
  return std::move(TRY(update_manifest(workspace.root, update)).team.members);
}

Result<std::vector<WorkspaceMember>> workspace_remove_member(const WorkspaceContext& workspace,
                                                             std::string_view member_id) {
  const auto& root = workspace.root;
  // Under the manifest's lock the rotation starts from the epoch on disk and seals the new key
  // only to the members still there: a removal made meanwhile by another installation is
  // neither undone nor handed the new key.
  const auto remove = [&](WorkspaceManifest& manifest) -> Result<bool> {
    TRY_STATUS(require_member_manager(manifest, workspace.local_device_id));
    const auto removed = std::erase_if(manifest.team.members, [&](const WorkspaceMember& member) {
      return member.id == member_id && member.role != WorkspaceRole::Owner;
    });
    if (removed == 0) return fail(AppError::other("member was not removed; owners cannot be removed"));

    const std::string now = now_rfc3339();
    const LocalDevice device = TRY(load_or_create_device(root, device_label(), now));
    const auto recipients = TRY(grant_recipients(root, manifest));
    // Only an id that can name one folder of the grants folder names the member's grants; the
    // folder is removed without following a link anywhere on its way.
    if (is_member_id(member_id)) TRY_STATUS(remove_below(root, grants_dir() / std::string(member_id)));

    const auto& current = manifest.crypto.current_epoch;
    const std::uint32_t number =
        !current ? 1 : (*current == std::numeric_limits<std::uint32_t>::max() ? *current : *current + 1);
    auto next = new_key_epoch(number, manifest.team.created_by, now, "member_removed");
    TRY_STATUS(grant_new_epoch(root, manifest, recipients, number, next.workspace_key, device, now));
    manifest.crypto.current_epoch = number;
    manifest.crypto.epochs.push_back(std::move(next.epoch));
    return true;
  };
  return std::move(TRY(update_manifest(root, remove)).team.members);
}

}  // namespace tessak
