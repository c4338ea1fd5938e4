#pragma once

#include "application/app_state.hpp"
#include "common/error.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

// Makes the workspace current: its database opened, its registry entry last and active, every
// terminal session ended, the vault locked, the new connection in place and the workspace kept
// in `AppState`, in this order.
// Nothing changes when the database cannot be opened or the registry not written.
Result<WorkspaceInfo> activate_workspace(WorkspaceInfo info, AppState& state);

// The same, for a workspace function that decides itself when the switch happens.
inline MakeCurrent make_current_in(AppState& state) {
  return [&state](WorkspaceInfo info) { return activate_workspace(std::move(info), state); };
}

}  // namespace tessak
