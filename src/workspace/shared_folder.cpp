/*
 * Answers two questions about a workspace folder: the workspace id when the folder is shared, and
 * how many device identity files its devices folder holds. Each comes in overloads for a path,
 * which is opened first, and for a folder that is already open. The id lookups turn every failure
 * into none, while the count passes errors on.
 */
#include <vector>

#include "common/rooted_files.hpp"
#include "workspace/device_identity.hpp"
#include "workspace/manifest.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

std::optional<std::string> shared_folder_workspace_id(const WorkspaceManifest& manifest) {
  // The application-data workspace is never shared, so it gives no id.
  if (manifest.storage.kind == "local_app_data") return std::nullopt;
  return manifest.id;
}

std::optional<std::string> shared_folder_workspace_id(const RootFolder& root) {
  const auto manifest = load_manifest(root);
  // An error while loading and a missing manifest both give none, so a caller cannot tell the two
  // apart.
  if (!manifest || !*manifest) return std::nullopt;
  return shared_folder_workspace_id(**manifest);
}

std::optional<std::string> shared_folder_workspace_id(const std::filesystem::path& root) {
  const auto folder = workspace_folder_named(root);
  if (!folder) return std::nullopt;
  return shared_folder_workspace_id(*folder);
}

Result<std::size_t> device_identity_file_count(const std::filesystem::path& root) {
  return device_identity_file_count(TRY(workspace_folder_named(root)));
}

Result<std::size_t> device_identity_file_count(const RootFolder& root) {
  const auto entries = TRY(list_below(root, devices_relative_dir()));
  std::size_t devices = 0;
  // A missing devices folder counts as zero. Only the names are checked: any entry named
  // "dev_*.json" counts, whatever its kind or content.
  for (const auto& entry : entries.value_or(std::vector<RootedEntry>{})) {
    if (entry.name.starts_with("dev_") && entry.name.ends_with(".json")) ++devices;
  }
  return devices;
}

}  // namespace tessak
