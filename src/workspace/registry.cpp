#include "workspace/registry.hpp"

#include "common/app_data_dir.hpp"
#include "common/record_files.hpp"
#include "common/utf8.hpp"
#include "workspace/file_updates.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {

using json::Json;
using json::RecordReader;

json::ReadResult<WorkspaceRegistryEntry> WorkspaceRegistryEntry::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"id", "name", "rootPath"};
  const auto r = TRY(RecordReader::open(value, "WorkspaceRegistryEntry", fields));
  WorkspaceRegistryEntry out;
  out.id = TRY(r.required<std::string>("id"));
  out.name = TRY(r.required<std::string>("name"));
  out.root_path = TRY(r.required<std::string>("rootPath"));
  return out;
}

Json WorkspaceRegistryEntry::to_json() const {
  Json out = Json::object();
  out["id"] = id;
  out["name"] = name;
  out["rootPath"] = root_path;
  return out;
}

json::ReadResult<WorkspaceRegistry> WorkspaceRegistry::read_json(const json::Value& value) {
  static constexpr std::string_view fields[] = {"activeWorkspaceId", "workspaces"};
  const auto r = TRY(RecordReader::open(value, "WorkspaceRegistry", fields));
  WorkspaceRegistry out;
  out.active_workspace_id = TRY(r.required<std::string>("activeWorkspaceId"));
  out.workspaces = TRY(r.required<std::vector<WorkspaceRegistryEntry>>("workspaces"));
  return out;
}

Json WorkspaceRegistry::to_json() const {
  Json out = Json::object();
  out["activeWorkspaceId"] = active_workspace_id;
  Json entries = Json::array();
  for (const auto& entry : workspaces) entries.push_back(entry.to_json());
  out["workspaces"] = std::move(entries);
  return out;
}

Result<std::filesystem::path> registry_path() { return TRY(app_data_dir()) / "workspaces.json"; }

Result<WorkspaceRegistry> load_registry() {
  const auto path = TRY(registry_path());
  if (auto existing = TRY(read_record_file<WorkspaceRegistry>(path))) return std::move(*existing);
  // Two first reads at once must not both make and save a default registry.
  const auto lock = lock_workspace_files();
  if (auto existing = TRY(read_record_file<WorkspaceRegistry>(path))) return std::move(*existing);
  auto registry = TRY(default_registry());
  TRY_STATUS(save_registry(registry));
  return registry;
}

Status save_registry(const WorkspaceRegistry& registry) {
  const auto path = TRY(registry_path());
  return json::write_pretty_file(path, registry.to_json());
}

Result<WorkspaceRegistry> default_registry() {
  const auto data = TRY(app_data_dir());
  const auto opened = TRY(open_app_data_workspace(data));
  WorkspaceRegistry registry;
  registry.active_workspace_id = opened.manifest.id;
  registry.workspaces.push_back({opened.manifest.id, opened.manifest.name, path_text(data)});
  return registry;
}

}  // namespace tessak
