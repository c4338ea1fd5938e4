#include "workspace/team.hpp"

#include <fmt/format.h>

#include "workspace/workspace_open.hpp"

namespace tessak {

const WorkspaceMember* current_member(const WorkspaceManifest& manifest, std::string_view local_device_id) {
  if (!local_device_id.empty()) {
    for (const auto& member : manifest.team.members) {
      if (member.device_id == local_device_id) return &member;
    }
  }
  for (const auto& member : manifest.team.members) {
    if (member.id == manifest.team.created_by) return &member;
  }
  return nullptr;
}

const WorkspaceMember* current_member(const WorkspaceContext& context) {
  return current_member(context.manifest, context.local_device_id);
}

std::string current_member_id(const WorkspaceContext& context) {
  const auto* member = current_member(context);
  return member ? member->id : context.manifest.team.created_by;
}

WorkspaceRole current_role(const WorkspaceContext& context) {
  const auto* member = current_member(context);
  return member ? member->role : WorkspaceRole::Owner;
}

Status require_role(std::string_view action, const std::function<bool(WorkspaceRole)>& may) {
  return require_role_of(current_role(TRY(open_active_workspace())), action, may);
}

Status require_role_of(WorkspaceRole role, std::string_view action, const std::function<bool(WorkspaceRole)>& may) {
  if (may(role)) return {};
  return fail(AppError::other(fmt::format("workspace role {} cannot {}", role_display_name(role), action)));
}

Status require_member_manager(const WorkspaceContext& context) {
  if (role_may_manage_members(current_role(context))) return {};
  return fail(AppError::other("only workspace owners and admins can manage members"));
}

}  // namespace tessak
