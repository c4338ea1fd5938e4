#include "sync/sync_engine.hpp"

#include <utility>

#include "notebook/notebook_store.hpp"
#include "sync/sync_run.hpp"
#include "workspace/sync_access.hpp"

namespace tessak {

Result<NotebookSyncReport> run_notebook_sync(const NotebookSyncContext& context, const WorkspaceKey& workspace_key,
                                             RelayClient& relay) {
  return SyncRun(context, workspace_key, relay).run();
}

Result<NotebookSyncReport> notebook_sync_task(const WorkspaceContext& workspace, std::string_view relay_url,
                                              SecretText token, KeyedLocks& runs) {
  // Two runs of one workspace at once would post the same changes twice and put the same head
  // number twice: a second run waits for the first to end, then runs (and one of another
  // process of this installation waits on the state's lock, which the run takes).
  const auto one_run = runs.lock(workspace.manifest.id);
  auto access = TRY(workspace_sync_access(workspace));
  NotebookSyncContext context{
      .signing_key = std::move(access.signing_key),
      .workspace_root = access.root,
      .notes_dir = access.notes_dir,
      .workspace_id = access.workspace_id,
      .notebook_device_id = TRY(NotebookStore(access.root).installation_device_id()),
      .device_label = access.device_label,
      .key_epoch = access.key.epoch,
      .workspace_epoch = access.workspace_epoch,
  };
  auto relay = RelayClient::create(relay_url, access.workspace_id, std::move(token));
  if (!relay) return fail(AppError::network(relay.error().text()));
  return run_notebook_sync(context, access.key.key, *relay);
}

}  // namespace tessak
