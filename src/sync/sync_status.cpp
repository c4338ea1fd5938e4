#include "sync/sync_status.hpp"

#include "notebook/notebook_store.hpp"
#include "notebook/notebook.hpp"
#include "sync/sync_state.hpp"

namespace tessak {

Result<NotebookSyncStatus> notebook_sync_status(const WorkspaceContext& workspace) {
  const NotebookStore notebook(workspace.root, notebook_folder_owner_of(workspace));
  const auto device_id = TRY(notebook.installation_device_id());
  const auto state = TRY(load_sync_state(notebook));
  const auto pending = TRY(notebook.own_changes_after(device_id, state.push_marker));
  NotebookSyncStatus status;
  if (!state.updated_at.empty()) status.last_synced_at = state.updated_at;
  status.push_marker = state.push_marker;
  status.pull_marker = state.pull_marker;
  // The same selection as the push, so the number is what the next run would try to send.
  status.pending_local_changes = pending.size();
  status.pending_pulled_changes = state.pending_pulls ? state.pending_pulls->size() : 0;
  return status;
}

}  // namespace tessak
