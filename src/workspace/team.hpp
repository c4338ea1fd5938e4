#pragma once

#include <functional>
#include <string_view>

#include "common/error.hpp"
#include "workspace/manifest.hpp"
#include "workspace/workspace_info.hpp"
#include "workspace/workspace_role.hpp"

namespace tessak {

// The local member: the member bound to this installation's device when there is one (a
// folder shared by several installations holds a member for each), else the first member
// whose id is the team's creator; there may be none.
const WorkspaceMember* current_member(const WorkspaceManifest& manifest, std::string_view local_device_id);
const WorkspaceMember* current_member(const WorkspaceContext& context);
// Its id, or the creator's id when there is no local member.
std::string current_member_id(const WorkspaceContext& context);
// Its role, or owner when there is no local member.
WorkspaceRole current_role(const WorkspaceContext& context);

// Opens the active workspace (with every effect of an opening) and checks the local member's
// role: Other "workspace role {Role} cannot {action}" when the predicate refuses it.
Status require_role(std::string_view action, const std::function<bool(WorkspaceRole)>& may);
// The same check for a role already known.
Status require_role_of(WorkspaceRole role, std::string_view action, const std::function<bool(WorkspaceRole)>& may);

// Owners and admins (or a roster without a local member) may manage members and device
// approvals: else Other "only workspace owners and admins can manage members".
Status require_member_manager(const WorkspaceContext& context);

}  // namespace tessak
