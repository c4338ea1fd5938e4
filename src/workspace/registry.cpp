/*
 * Places, loads, saves and builds the installation's workspace registry, a JSON file in the
 * application-data folder. load_registry is the way in: it reads the file and, only when the file
 * is missing, builds the default registry from the application-data workspace and saves it.
 * save_registry overwrites the whole file with whatever it is given.
 */
#include "workspace/registry.hpp"

#include "common/app_data_dir.hpp"
#include "common/record_files.hpp"
#include "common/utf8.hpp"
#include "workspace/file_updates.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {

Result<std::filesystem::path> registry_path() { return TRY(app_data_dir()) / "workspaces.json"; }

std::optional<std::filesystem::path> active_root(const WorkspaceRegistry& registry) {
  if (registry.workspaces.empty()) return std::nullopt;
  for (const auto& entry : registry.workspaces) {
    if (entry.id == registry.active_workspace_id) return std::filesystem::path(entry.root_path);
  }
  // An active id that matches no entry falls back to the first entry, the same as no id at all.
  return std::filesystem::path(registry.workspaces.front().root_path);
}

Result<WorkspaceRegistry> load_registry() {
  const auto path = TRY(registry_path());
  if (auto existing = TRY(read_record_file<WorkspaceRegistry>(path))) return std::move(*existing);
  // Two first reads at once must not both make and save a default registry.
  const auto lock = lock_workspace_files();
  // Read again under the lock: another thread may have saved the default registry between the
  // first read and taking the lock.
  if (auto existing = TRY(read_record_file<WorkspaceRegistry>(path))) return std::move(*existing);
  auto registry = TRY(default_registry());
  TRY_STATUS(save_registry(registry));
  return registry;
}

Status save_registry(const WorkspaceRegistry& registry) {
  const auto path = TRY(registry_path());
  // Takes no lock of its own, so a caller that reads, changes and saves must hold the workspace
  // files lock across all three steps.
  return json::write_pretty_file(path, json::write(registry));
}

Result<WorkspaceRegistry> default_registry() {
  const auto data = TRY(app_data_dir());
  const auto opened = TRY(open_app_data_workspace(TRY(workspace_folder_named(data))));
  WorkspaceRegistry registry;
  registry.active_workspace_id = opened.manifest.id;
  // The entry's root is the application-data folder itself, the folder the workspace was opened
  // under.
  registry.workspaces.push_back({opened.manifest.id, opened.manifest.name, path_text(data)});
  return registry;
}

}  // namespace tessak
