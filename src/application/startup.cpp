#include "application/startup.hpp"

#include <optional>

#include "application/panic_hook.hpp"
#include "common/app_data_dir.hpp"
#include "common/panic.hpp"
#include "common/paths.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

Result<DatabaseLocation> resolve_start_up_database() {
  const auto root_path = TRY(active_workspace_root());
  const auto data = TRY(app_data_dir());
  // A workspace that cannot be opened, its folder deleted or moved away, or the workspace made
  // unopenable by whoever may write beside it (a link, a file or a pipe in the folder's place, a
  // folder closed to the user, a manifest that does not parse): the application-data workspace
  // opens instead, and the registry keeps naming the folder, so that the owner can still reach
  // the other workspaces and choose. The application-data workspace failing ends start-up.
  std::optional<WorkspaceContext> workspace;
  if (!same_path(root_path, data)) workspace = workspace_in_reach(root_path);
  if (!workspace) workspace = TRY(open_workspace_context(data));
  remove_stale_notebook_write_temps(workspace->root);
  return database_location(workspace->root, workspace->manifest.storage.kind);
}

std::unique_ptr<AppState> start_application() {
  install_panic_hook();
  auto location = resolve_start_up_database();
  if (!location) panic("failed to resolve database path: " + location.error().debug());
  auto connection = open_database(*location);
  if (!connection) panic("failed to open database: " + connection.error().debug());
  return std::make_unique<AppState>(std::move(*connection));
}

}  // namespace tessak
