#include "sync/sync_state.hpp"

#include <algorithm>
#include <system_error>

#include "common/files.hpp"
#include "common/time.hpp"
#include "notebook/notebook_change.hpp"
#include "notebook/notebook_store.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

bool file_exists(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  return !error && fs::exists(status);
}

// The shared file belongs to this installation when the change its push marker names is one
// that this installation recorded.
Result<bool> pushed_by_this_installation(const fs::path& workspace_root, const SyncStateFile& shared) {
  if (!shared.push_marker) return false;
  return NotebookStore(workspace_root).recorded_here(*shared.push_marker);
}

// The file is this installation's own, yet what it holds goes into request paths and queries
// and is fetched at every run: it is taken only in the form this program writes. A marker
// that is not a change id makes the file as good as damaged (which marker it meant is not
// known); a waiting change that is not one, or waits twice, is dropped, and the list is cut to
// its bound.
std::optional<SyncStateFile> checked(SyncStateFile state) {
  const auto bad_marker = [](const std::optional<std::string>& marker) { return marker && !is_change_id(*marker); };
  if (bad_marker(state.push_marker) || bad_marker(state.pull_marker)) return std::nullopt;
  if (state.pending_pulls) {
    std::vector<PendingPull> kept;
    for (auto& entry : *state.pending_pulls) {
      if (kept.size() == kMaxPendingPulls) break;
      const bool seen = std::ranges::any_of(kept, [&](const PendingPull& k) { return k.change_id == entry.change_id; });
      if (is_change_id(entry.change_id) && !seen) kept.push_back(std::move(entry));
    }
    *state.pending_pulls = std::move(kept);
  }
  return state;
}

}  // namespace

fs::path sync_state_path(const fs::path& workspace_root) {
  return NotebookStore(workspace_root).shared_sync_state_file();
}

Result<fs::path> installation_sync_state_path(const fs::path& workspace_root) {
  return NotebookStore(workspace_root).installation_sync_state_file();
}

Result<SyncStateFile> load_sync_state_file(const fs::path& file) {
  if (!file_exists(file)) return SyncStateFile{};
  const auto text = TRY(read_file_text(file));
  auto state = json::read_text<SyncStateFile>(text);
  if (!state) return SyncStateFile{};
  return checked(std::move(*state)).value_or(SyncStateFile{});
}

Result<SyncStateFile> load_sync_state(const fs::path& workspace_root) {
  const auto own = TRY(installation_sync_state_path(workspace_root));
  const auto shared_path = sync_state_path(workspace_root);
  if (own == shared_path || file_exists(own)) return load_sync_state_file(own);
  auto shared = TRY(load_sync_state_file(shared_path));
  if (!TRY(pushed_by_this_installation(workspace_root, shared))) return SyncStateFile{};
  // Copied at once, so that the choice stays made whatever the shared file says later.
  TRY_STATUS(write_file_atomic(own, json::to_pretty(json::write(shared))));
  return shared;
}

Status save_sync_state_file(const fs::path& file, SyncStateFile& state) {
  const auto stored = TRY(load_sync_state_file(file));
  state.head_seq = std::max(state.head_seq, stored.head_seq);
  state.updated_at = now_rfc3339();
  if (state.pending_pulls && state.pending_pulls->empty()) state.pending_pulls.reset();
  return write_file_atomic(file, json::to_pretty(json::write(state)));
}

Status save_sync_state(const fs::path& workspace_root, SyncStateFile& state) {
  return save_sync_state_file(TRY(installation_sync_state_path(workspace_root)), state);
}

}  // namespace tessak
