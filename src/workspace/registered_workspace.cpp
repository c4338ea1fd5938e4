#include "workspace/workspace.hpp"

#include <string>

#include "common/app_data_dir.hpp"
#include "common/paths.hpp"
#include "workspace/registry.hpp"

namespace tessak {
namespace {

Result<WorkspaceRegistryEntry> registry_entry(std::string_view workspace_id) {
  const auto registry = TRY(load_registry());
  for (const auto& entry : registry.workspaces) {
    if (entry.id == workspace_id) return entry;
  }
  return fail(AppError::not_found("workspace " + std::string(workspace_id)));
}

}  // namespace

Result<WorkspaceInfo> open_registered_workspace(std::string_view id) {
  const auto entry = TRY(registry_entry(id));
  return open_workspace_at(entry.root_path);
}

Result<WorkspaceContext> registered_workspace_context(std::string_view id) {
  const auto entry = TRY(registry_entry(id));
  const std::filesystem::path root = entry.root_path;
  const auto app_data = TRY(app_data_dir());
  const auto opened = same_path(root, app_data) ? TRY(open_app_data_workspace(root)) : TRY(open_folder_workspace(root));
  return WorkspaceContext{TRY(open_root_as_given(root)), opened.manifest, opened.manifest_path, opened.local_device_id};
}

}  // namespace tessak
