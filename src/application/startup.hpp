#pragma once

#include <filesystem>
#include <memory>

#include "application/app_state.hpp"
#include "common/error.hpp"

namespace tessak {

// The database file of the workspace start-up opens: the registry's active workspace, or the
// application-data workspace when that folder is gone; the folder that holds the file exists
// afterwards.
Result<std::filesystem::path> resolve_start_up_database_path();

// Start-up up to the state both programs share: the panic hook, the active workspace and its
// database, then AppState. A failure here ends the process through the panic path.
std::unique_ptr<AppState> start_application();

}  // namespace tessak
