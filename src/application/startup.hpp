#pragma once

#include <memory>

#include "application/app_state.hpp"
#include "common/error.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

// The database of the workspace start-up opens: the registry's active workspace, or the
// application-data workspace when that one cannot be opened (workspace_in_reach). The workspace
// folder is opened once and the database's folder, made when missing, is held open below it.
Result<DatabaseLocation> resolve_start_up_database();

// Start-up up to the state both programs share: the panic hook, the active workspace and its
// database, then AppState. A failure here ends the process through the panic path.
std::unique_ptr<AppState> start_application();

}  // namespace tessak
