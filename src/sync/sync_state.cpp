#include "sync/sync_state.hpp"

#include <algorithm>
#include <system_error>

#include "common/files.hpp"
#include "common/rooted_files.hpp"
#include "common/time.hpp"
#include "notebook/notebook_change.hpp"
#include "notebook/notebook_store.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

// The shared file belongs to this installation when the change its push marker names is one
// that this installation recorded.
Result<bool> pushed_by_this_installation(const NotebookStore& notebook, const SyncStateFile& shared) {
  if (!shared.push_marker) return false;
  return notebook.recorded_here(*shared.push_marker);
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

Result<SyncStateLocation> installation_sync_state_location(const NotebookStore& notebook) {
  return notebook.installation_sync_state_file();
}

namespace {

// Whether anything is there; what cannot be looked at counts as nothing.
bool state_file_exists(const SyncStateLocation& file) {
  if (!file.workspace) {
    std::error_code error;
    const auto status = fs::status(file.path, error);
    return !error && fs::exists(status);
  }
  const auto status = status_below(*file.workspace, file.path);
  return status && *status;
}

Status write_state_file(const SyncStateLocation& file, const SyncStateFile& state) {
  const auto text = json::to_pretty(json::write(state));
  return file.workspace ? write_file_below(*file.workspace, file.path, text) : write_file_atomic(file.path, text);
}

}  // namespace

Result<SyncStateFile> load_sync_state_file(const SyncStateLocation& file) {
  if (!state_file_exists(file)) return SyncStateFile{};
  std::string text;
  if (file.workspace) {
    auto below = TRY(read_file_below(*file.workspace, file.path));
    if (!below) return SyncStateFile{};
    text = std::move(*below);
  } else {
    text = TRY(read_file_text(file.path));
  }
  auto state = json::read_text<SyncStateFile>(text);
  if (!state) return SyncStateFile{};
  return checked(std::move(*state)).value_or(SyncStateFile{});
}

Result<SyncStateFile> load_sync_state(const NotebookStore& notebook) {
  const auto own = TRY(installation_sync_state_location(notebook));
  const auto shared_file = notebook.shared_sync_state_file();
  if (own.workspace || state_file_exists(own)) return load_sync_state_file(own);
  auto shared = TRY(load_sync_state_file(notebook.shared_sync_state_file()));
  if (!TRY(pushed_by_this_installation(notebook, shared))) return SyncStateFile{};
  // Copied at once, so that the choice stays made whatever the shared file says later.
  TRY_STATUS(write_state_file(own, shared));
  return shared;
}

Status save_sync_state_file(const SyncStateLocation& file, SyncStateFile& state) {
  const auto stored = TRY(load_sync_state_file(file));
  state.head_seq = std::max(state.head_seq, stored.head_seq);
  state.updated_at = now_rfc3339();
  if (state.pending_pulls && state.pending_pulls->empty()) state.pending_pulls.reset();
  return write_state_file(file, state);
}

Status save_sync_state(const NotebookStore& notebook, SyncStateFile& state) {
  return save_sync_state_file(TRY(installation_sync_state_location(notebook)), state);
}

}  // namespace tessak
