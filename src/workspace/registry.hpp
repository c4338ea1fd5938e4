#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json/read.hpp"
#include "common/json/write.hpp"

namespace tessak {

struct WorkspaceRegistryEntry {
  std::string id;
  std::string name;
  std::string root_path;

  static json::ReadResult<WorkspaceRegistryEntry> read_json(const json::Value& value);
  json::Json to_json() const;
};

// workspaces.json in the application-data folder: the workspaces this installation knows,
// the one made current last at the end.
struct WorkspaceRegistry {
  std::string active_workspace_id;
  std::vector<WorkspaceRegistryEntry> workspaces;

  static json::ReadResult<WorkspaceRegistry> read_json(const json::Value& value);
  json::Json to_json() const;
};

Result<std::filesystem::path> registry_path();
// A missing registry is replaced by the default registry, saved; a damaged one is an error
// and stays as it is.
Result<WorkspaceRegistry> load_registry();
Status save_registry(const WorkspaceRegistry& registry);
// The application-data workspace, opened (and prepared), as the only and active entry.
Result<WorkspaceRegistry> default_registry();

}  // namespace tessak
