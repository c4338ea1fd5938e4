#include "sync/sync_state.hpp"

#include <system_error>

#include "common/files.hpp"
#include "common/time.hpp"
#include "notebook/notebook_paths.hpp"

namespace tessak {

std::filesystem::path sync_state_path(const std::filesystem::path& workspace_root) {
  return notebook_dir(workspace_root) / "sync" / "state.json";
}

Result<SyncStateFile> load_sync_state(const std::filesystem::path& workspace_root) {
  const auto path = sync_state_path(workspace_root);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return SyncStateFile{};
  const auto text = TRY(read_file_text(path));
  auto state = json::read_text<SyncStateFile>(text);
  if (!state) return SyncStateFile{};
  return std::move(*state);
}

Status save_sync_state(const std::filesystem::path& workspace_root, SyncStateFile& state) {
  state.updated_at = now_rfc3339();
  return write_file_atomic(sync_state_path(workspace_root), json::to_pretty(json::write(state)));
}

}  // namespace tessak
