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
  std::optional<RootFolder> active;
  if (!same_path(root_path, data)) active = TRY(workspace_folder_in_reach(root_path));
  // A workspace folder that was deleted or moved away, or one that another user's link now stands
  // in front of: the application-data workspace opens instead, and the registry keeps naming the
  // folder, so that the owner can still reach the other workspaces and choose.
  const auto root = active ? std::move(*active) : TRY(workspace_folder_named(data));
  const auto opened = TRY(open_workspace(root));
  remove_stale_notebook_write_temps(root);
  return database_location(root, opened.manifest.storage.kind);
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
