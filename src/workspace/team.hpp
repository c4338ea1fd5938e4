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
// whose id is the team's creator, unless that member is bound to another device; there may be
// none.
const WorkspaceMember* current_member(const WorkspaceManifest& manifest, std::string_view local_device_id);
// An installation that nobody has approved yet: its device is bound to no member while the
// creator is bound to another device. It may only read (and ask for approval) until an owner
// or admin approves it; a workspace whose creator has no device keeps the creator rule, and so
// does the application-data workspace, which no other installation opens.
bool awaiting_approval(const WorkspaceManifest& manifest, std::string_view local_device_id);
// The local member's role: owner when there is no local member, reader while awaiting approval.
WorkspaceRole local_role(const WorkspaceManifest& manifest, std::string_view local_device_id);
const WorkspaceMember* current_member(const WorkspaceContext& context);
// Its id, or the creator's id when there is no local member.
std::string current_member_id(const WorkspaceContext& context);
// Its role, as local_role gives it.
WorkspaceRole current_role(const WorkspaceContext& context);

// The role gate, for the local member's role as the kept opening of the active workspace holds
// it: Other "workspace role {Role} cannot {action}" when the predicate refuses it.
Status require_role_of(WorkspaceRole role, std::string_view action, const std::function<bool(WorkspaceRole)>& may);

// Owners and admins (or a roster without a local member, unless awaiting approval) may manage members and device
// approvals: else Other "only workspace owners and admins can manage members".
Status require_member_manager(const WorkspaceContext& context);
// The same for the manifest as an edit finds it on disk.
Status require_member_manager(const WorkspaceManifest& manifest, std::string_view local_device_id);

}  // namespace tessak
