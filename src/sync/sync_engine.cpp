#include "sync/sync_engine.hpp"

#include <utility>

#include "notebook/notebook_store.hpp"
#include "notebook/notebook.hpp"
#include "sync/sync_run.hpp"
#include "sync/sync_state.hpp"
#include "workspace/sync_access.hpp"

namespace tessak {

Result<NotebookSyncReport> run_notebook_sync(const NotebookSyncContext& context, const WorkspaceKey& workspace_key,
                                             RelayClient& relay, const SyncStateLock& held) {
  return SyncRun(context, workspace_key, relay).run(held);
}

Result<SyncStateLock> hold_sync_run(const NotebookStore& notebook) {
  return SyncStateLock::hold(TRY(installation_sync_state_location(notebook)));
}

Result<NotebookSyncReport> notebook_sync_task(const WorkspaceContext& called_on, std::string_view relay_url,
                                              SecretText token, KeyedLocks& runs, const SyncRoleGate& gate) {
  // Two runs of one workspace at once would post the same changes twice and put the same head
  // number twice: a second run waits for the first to end, then runs, as one of another process
  // of this installation does on the state's lock.
  const auto one_run = runs.lock(called_on.manifest.id);
  const auto one_installation_run =
      TRY(hold_sync_run(NotebookStore(called_on.root, notebook_folder_owner_of(called_on))));
  // Looked at only now: the run may have waited behind another while a key rotation or a role
  // change landed.
  const auto workspace = TRY(workspace_as_it_is_now(called_on));
  TRY_STATUS(gate(workspace));
  auto access = TRY(workspace_sync_access(workspace));
  const auto owner = notebook_folder_owner_of(workspace);
  // Read before the context is built: a failure returning from within its braces would leave the
  // members already made (the folders' descriptors, the signing key) never destroyed.
  auto notebook_device_id = TRY(NotebookStore(access.root, owner).installation_device_id());
  NotebookSyncContext context{
      .signing_key = std::move(access.signing_key),
      .workspace_root = access.root,
      .folder_owner = owner,
      .notes = access.notes,
      .workspace_id = access.workspace_id,
      .notebook_device_id = std::move(notebook_device_id),
      .device_label = access.device_label,
      .key_epoch = access.key.epoch,
      .workspace_epoch = access.workspace_epoch,
  };
  auto relay = RelayClient::create(relay_url, access.workspace_id, std::move(token));
  if (!relay) return fail(AppError::network(relay.error().text()));
  return run_notebook_sync(context, access.key.key, *relay, one_installation_run);
}

}  // namespace tessak
