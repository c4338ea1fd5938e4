#include "workspace/members.hpp"

#include <limits>

#include "common/rooted_files.hpp"
#include "common/time.hpp"
#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "workspace/file_updates.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/local_device.hpp"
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
Result<std::vector<GrantRecipient>> grant_recipients(const std::filesystem::path& root,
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
Status grant_new_epoch(const std::filesystem::path& root, const WorkspaceManifest& manifest,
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

Result<std::vector<WorkspaceMember>> workspace_add_member(const WorkspaceContext& workspace,
                                                          std::string_view display_name,
                                                          const std::optional<std::string>& email, WorkspaceRole role) {
  const auto lock = lock_workspace_files();
  auto context = workspace;
  TRY_STATUS(require_member_manager(context));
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
  context.manifest.team.members.push_back(std::move(member));
  TRY(write_manifest(context.root, context.manifest));
  return std::move(context.manifest.team.members);
}

Result<std::vector<WorkspaceMember>> workspace_update_member_role(const WorkspaceContext& workspace,
                                                                  std::string_view member_id, WorkspaceRole role) {
  const auto lock = lock_workspace_files();
  auto context = workspace;
  TRY_STATUS(require_member_manager(context));
  if (role == WorkspaceRole::Owner) return fail(AppError::other("owner role cannot be assigned here"));
  auto& team = context.manifest.team;
  const auto found = std::find_if(team.members.begin(), team.members.end(),
                                  [&](const WorkspaceMember& member) { return member.id == member_id; });
  if (found == team.members.end()) return fail(AppError::not_found("member " + std::string(member_id)));
  if (found->id == team.created_by || found->role == WorkspaceRole::Owner) {
    return fail(AppError::other("workspace owner role cannot be changed"));
  }
  found->role = role;
  TRY(write_manifest(context.root, context.manifest));
  return std::move(team.members);
}

Result<std::vector<WorkspaceMember>> workspace_remove_member(const WorkspaceContext& workspace,
                                                             std::string_view member_id) {
  const auto lock = lock_workspace_files();
  auto context = workspace;
  auto& manifest = context.manifest;
  TRY_STATUS(require_member_manager(context));
  const auto removed = std::erase_if(manifest.team.members, [&](const WorkspaceMember& member) {
    return member.id == member_id && member.role != WorkspaceRole::Owner;
  });
  if (removed == 0) return fail(AppError::other("member was not removed; owners cannot be removed"));

  const std::string now = now_rfc3339();
  const LocalDevice device = TRY(load_or_create_device(context.root, device_label(), now));
  const auto recipients = TRY(grant_recipients(context.root, manifest));
  // Only an id that can name one folder of the grants folder names the member's grants; the
  // folder is removed without following a link anywhere on its way.
  if (is_member_id(member_id)) TRY_STATUS(remove_below(context.root, grants_dir() / std::string(member_id)));

  const auto& current = manifest.crypto.current_epoch;
  const std::uint32_t number =
      !current ? 1 : (*current == std::numeric_limits<std::uint32_t>::max() ? *current : *current + 1);
  auto next = new_key_epoch(number, manifest.team.created_by, now, "member_removed");
  TRY_STATUS(grant_new_epoch(context.root, manifest, recipients, number, next.workspace_key, device, now));
  manifest.crypto.current_epoch = number;
  manifest.crypto.epochs.push_back(std::move(next.epoch));
  TRY(write_manifest(context.root, manifest));
  return std::move(manifest.team.members);
}

}  // namespace tessak
