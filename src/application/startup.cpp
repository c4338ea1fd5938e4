#include "application/startup.hpp"

#include "application/panic_hook.hpp"
#include "common/app_data_dir.hpp"
#include "common/panic.hpp"
#include "common/paths.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

Result<std::filesystem::path> resolve_start_up_database_path() {
  auto root = TRY(active_workspace_root());
  auto data = TRY(app_data_dir());
  std::error_code ec;
  const auto status = std::filesystem::status(root, ec);
  // A workspace folder that was deleted or moved away: fall back to the application-data
  // workspace and leave the registry naming the missing folder.
  if (!same_path(root, data) && (ec || status.type() == std::filesystem::file_type::not_found)) {
    root = TRY(app_data_dir());
  }
  data = TRY(app_data_dir());
  const auto opened = same_path(root, data) ? TRY(open_app_data_workspace(root)) : TRY(open_folder_workspace(root));
  remove_stale_notebook_write_temps(root);
  const auto path = database_path(root, opened.manifest.storage.kind);
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail(app_error_from_io(ec));
  }
  return path;
}

std::unique_ptr<AppState> start_application() {
  install_panic_hook();
  auto path = resolve_start_up_database_path();
  if (!path) panic("failed to resolve database path: " + path.error().debug());
  auto connection = open_database(*path);
  if (!connection) panic("failed to open database: " + connection.error().debug());
  return std::make_unique<AppState>(std::move(*connection));
}

}  // namespace tessak
