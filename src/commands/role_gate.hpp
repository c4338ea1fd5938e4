#pragma once

#include "commands/command_table.hpp"
#include "common/error.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

// The role gate of a command for the local member of the workspace, whose role is `role`: the
// refusal that names the role and the action, or nothing. Checked by the dispatcher before the
// body runs, and again by a body that waits before it acts (a sync run behind another).
Status check_role_gate(CommandGate gate, const WorkspaceContext& workspace, WorkspaceRole role);

}  // namespace tessak
