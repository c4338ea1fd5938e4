/*
 * Decides which roster member the local device acts as and what role follows from that. A device
 * bound to a member is that member. Otherwise it is awaiting approval when the creator is bound to
 * some other device, and it falls back to the creator when it is not. local_role turns the result
 * into a role, and the require_* checks turn a role into a Status carrying an error message.
 */
#include "workspace/team.hpp"

#include <fmt/format.h>

namespace tessak {

namespace {

// An empty id matches nothing. A member whose device_id is empty never equals a non-empty id.
const WorkspaceMember* bound_member(const WorkspaceManifest& manifest, std::string_view local_device_id) {
  if (local_device_id.empty()) return nullptr;
  for (const auto& member : manifest.team.members) {
    if (member.device_id == local_device_id) return &member;
  }
  return nullptr;
}

const WorkspaceMember* creator_member(const WorkspaceManifest& manifest) {
  for (const auto& member : manifest.team.members) {
    if (member.id == manifest.team.created_by) return &member;
  }
  return nullptr;
}

}  // namespace

bool awaiting_approval(const WorkspaceManifest& manifest, std::string_view local_device_id) {
  // The application-data workspace is never shared: a new device there is this installation's
  // own after its key store was lost.
  if (manifest.storage.kind == "local_app_data") return false;
  if (local_device_id.empty() || bound_member(manifest, local_device_id)) return false;
  const auto* creator = creator_member(manifest);
  // A creator that is missing, or that has no device or an empty one, means this device is taken
  // to be the creator's, so it is not awaiting.
  return creator && creator->device_id && !creator->device_id->empty() && *creator->device_id != local_device_id;
}

const WorkspaceMember* current_member(const WorkspaceManifest& manifest, std::string_view local_device_id) {
  if (const auto* bound = bound_member(manifest, local_device_id)) return bound;
  if (awaiting_approval(manifest, local_device_id)) return nullptr;
  // This can still be null when created_by names no member of the roster.
  return creator_member(manifest);
}

WorkspaceRole local_role(const WorkspaceManifest& manifest, std::string_view local_device_id) {
  if (const auto* member = current_member(manifest, local_device_id)) return member->role;
  // A null member reaches here in two ways: a device awaiting approval is a Reader, and a creator
  // missing from the roster leaves the device as Owner.
  return awaiting_approval(manifest, local_device_id) ? WorkspaceRole::Reader : WorkspaceRole::Owner;
}

const WorkspaceMember* current_member(const WorkspaceContext& context) {
  return current_member(context.manifest, context.local_device_id);
}

std::string current_member_id(const WorkspaceContext& context) {
  const auto* member = current_member(context);
  // With no member found, the creator's id is used even when the roster lacks that member.
  return member ? member->id : context.manifest.team.created_by;
}

WorkspaceRole current_role(const WorkspaceContext& context) {
  return local_role(context.manifest, context.local_device_id);
}

Status require_role_of(WorkspaceRole role, std::string_view action, const std::function<bool(WorkspaceRole)>& may) {
  if (may(role)) return {};
  // The message names the role and the action, as in "workspace role <display name> cannot
  // <action>".
  return fail(AppError::other(fmt::format("workspace role {} cannot {}", role_display_name(role), action)));
}

Status require_member_manager(const WorkspaceContext& context) {
  return require_member_manager(context.manifest, context.local_device_id);
}

// Uses the same role that local_role gives, so a device awaiting approval, which counts as a
// Reader, is refused, and a device with no member found, which counts as Owner, passes.
Status require_member_manager(const WorkspaceManifest& manifest, std::string_view local_device_id) {
  if (role_may_manage_members(local_role(manifest, local_device_id))) return {};
  return fail(AppError::other("only workspace owners and admins can manage members"));
}

}  // namespace tessak
