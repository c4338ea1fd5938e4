/*
 * Looks a workspace up by id in this installation's registry and opens it at the root recorded
 * there, either as workspace information or as a full context.
 */
#include "workspace/workspace.hpp"

#include <string>

#include "workspace/registry.hpp"

namespace tessak {
namespace {

// Takes the first entry with this id. Loading the registry can create and save the default
// registry when none exists yet, so this lookup may write the file.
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
  return open_workspace_context(TRY(registry_entry(id)).root_path);
}

}  // namespace tessak
