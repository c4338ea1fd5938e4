/*
 * Builds the notebook's folders below a workspace root (`.tessak/notebook`, with its `changes`,
 * `heads` and `objects` folders side by side) by joining paths only; nothing here touches the
 * disk.
 */
#include "notebook/notebook_paths.hpp"

namespace tessak {

std::filesystem::path notebook_dir(const std::filesystem::path& workspace_root) {
  return workspace_root / ".tessak" / "notebook";
}
std::filesystem::path notebook_changes_dir(const std::filesystem::path& workspace_root) {
  return notebook_dir(workspace_root) / "changes";
}
std::filesystem::path notebook_heads_dir(const std::filesystem::path& workspace_root) {
  return notebook_dir(workspace_root) / "heads";
}
std::filesystem::path notebook_objects_dir(const std::filesystem::path& workspace_root) {
  return notebook_dir(workspace_root) / "objects";
}

}  // namespace tessak
