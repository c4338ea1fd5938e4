#include "workspace/team.hpp"

#include <fmt/format.h>

#include "workspace/workspace_open.hpp"

namespace tessak {

const WorkspaceMember* current_member(const WorkspaceManifest& manifest) {
  for (const auto& member : manifest.team.members) {
    if (member.id == manifest.team.created_by) return &member;
  }
  return nullptr;
}

WorkspaceRole current_role(const WorkspaceManifest& manifest) {
  const auto* member = current_member(manifest);
  return member ? member->role : WorkspaceRole::Owner;
}

Status require_role(std::string_view action, const std::function<bool(WorkspaceRole)>& may) {
  const auto context = TRY(open_active_workspace());
  const WorkspaceRole role = current_role(context.manifest);
  if (may(role)) return {};
  return fail(AppError::other(fmt::format("workspace role {} cannot {}", role_display_name(role), action)));
}

Status require_member_manager(const WorkspaceManifest& manifest) {
  if (role_may_manage_members(current_role(manifest))) return {};
  return fail(AppError::other("only workspace owners and admins can manage members"));
}

}  // namespace tessak
