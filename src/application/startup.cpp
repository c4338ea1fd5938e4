#include "application/startup.hpp"

#include "application/panic_hook.hpp"
#include "common/app_data_dir.hpp"
#include "common/panic.hpp"
#include "common/paths.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

Result<DatabaseLocation> resolve_start_up_database() {
  auto root_path = TRY(active_workspace_root());
  const auto data = TRY(app_data_dir());
  std::error_code ec;
  const auto status = std::filesystem::status(root_path, ec);
  // A workspace folder that was deleted or moved away: fall back to the application-data
  // workspace and leave the registry naming the missing folder.
  if (!same_path(root_path, data) && (ec || status.type() == std::filesystem::file_type::not_found)) {
    root_path = data;
  }
  const auto root = TRY(workspace_folder_named(root_path));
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
