#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json/record.hpp"

namespace tessak {

struct WorkspaceRegistryEntry {
  std::string id;
  std::string name;
  std::string root_path;
};

template <>
struct json::Describe<WorkspaceRegistryEntry> {
  static constexpr auto record = json::describe_record<WorkspaceRegistryEntry>(
      "WorkspaceRegistryEntry", json::required("id", &WorkspaceRegistryEntry::id),
      json::required("name", &WorkspaceRegistryEntry::name),
      json::required("rootPath", &WorkspaceRegistryEntry::root_path));
};

// workspaces.json in the application-data folder: the workspaces this installation knows,
// the one made current last at the end.
struct WorkspaceRegistry {
  std::string active_workspace_id;
  std::vector<WorkspaceRegistryEntry> workspaces;
};

template <>
struct json::Describe<WorkspaceRegistry> {
  static constexpr auto record = json::describe_record<WorkspaceRegistry>(
      "WorkspaceRegistry", json::required("activeWorkspaceId", &WorkspaceRegistry::active_workspace_id),
      json::required("workspaces", &WorkspaceRegistry::workspaces));
};

Result<std::filesystem::path> registry_path();
// The root of the active entry (the first entry when none is marked active); none when the
// registry lists no workspace.
std::optional<std::filesystem::path> active_root(const WorkspaceRegistry& registry);
// A missing registry is replaced by the default registry, saved; a damaged one is an error
// and stays as it is.
Result<WorkspaceRegistry> load_registry();
Status save_registry(const WorkspaceRegistry& registry);
// The application-data workspace, opened (and prepared), as the only and active entry.
Result<WorkspaceRegistry> default_registry();

}  // namespace tessak
