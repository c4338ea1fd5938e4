#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/crypto/ed25519.hpp"
#include "common/crypto/key_types.hpp"
#include "common/error.hpp"
#include "common/keyed_locks.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"
#include "notebook/notebook_store.hpp"
#include "sync/relay_client.hpp"
#include "sync/sync_state_lock.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

// What one sync run needs of the active workspace; the signing key's secret is zeroed with it.
struct NotebookSyncContext {
  Ed25519SigningKey signing_key;
  // The workspace folder as the run's opening holds it: the device id, the sync state, the change
  // log, its objects and heads are all reached below it, never through its name, so that the run
  // reads and writes one workspace's history whatever is put at that name meanwhile.
  RootFolder workspace_root;
  NotebookFolderOwner folder_owner;  // as the opening's manifest says
  // Opened once for the run: every pulled file is written below it, never below its name again.
  RootFolder notes;
  std::string workspace_id;
  std::string notebook_device_id;  // "dev_" and 32 hex digits: the id in this device's changes
  std::string device_label;
  std::uint32_t key_epoch = 0;        // the epoch of the key this device holds: its envelopes' label
  std::uint32_t workspace_epoch = 0;  // the manifest's current epoch; nothing is pushed below it
};

struct NotebookSyncReport {
  std::string state = "scanning";
  std::uint64_t pushed_changes = 0;
  std::uint64_t pushed_objects = 0;
  std::uint64_t pulled_changes = 0;
  std::uint64_t applied_notes = 0;
  std::vector<std::string> conflicts;
  std::optional<std::string> message;
};

// Pushes this device's changes after the push marker with their objects, puts a signed head,
// then pulls and applies the other devices' changes after the pull marker, saving the state
// after every batch of steps, once the files the batch wrote are on disk, and when the run
// ends. A relay failure ends the run with a report in a relay state; local failures fail it.
// A pulled change that does not apply for now (sealed under a key this device does not hold,
// refused by the checks of what the relay answered, a file of this machine in the way) waits
// in the state, bounded, and is fetched again at every later run, while the changes after it
// go on; the report's message says how many wait and why. One whose own sealed content no
// device can apply (a path the path rules refuse, content other than its hash names) is set
// aside for good: named once in the message, never fetched again. A device whose key is older
// than the workspace's current epoch pushes nothing (the run ends in "error") but pulls.
// One run per workspace and installation at a time, across its processes as well: `held` is
// this installation's lock over its sync state of the workspace (hold_sync_run), taken before
// the context was.
Result<NotebookSyncReport> run_notebook_sync(const NotebookSyncContext& context, const WorkspaceKey& workspace_key,
                                             RelayClient& relay, const SyncStateLock& held);

// Waits until no other run of this installation (in any of its processes) syncs the workspace
// whose notebook this is, and holds it so until the lock is let go.
Result<SyncStateLock> hold_sync_run(const NotebookStore& notebook);

// The role gate of a run, asked of the workspace as the run finds it.
using SyncRoleGate = std::function<Status(const WorkspaceContext& workspace)>;

// Runs the sync of the workspace (the active one, as its command opened it): once it holds its
// locks, builds the context, key and relay client from the workspace as it is then, passes
// `gate` again, and runs; the keys are zeroed when it returns, whatever the outcome. One run
// per workspace at a time: a run started while another of the same workspace is under way
// waits for it, and finds the workspace as that one left it (a key rotated, a role changed).
Result<NotebookSyncReport> notebook_sync_task(const WorkspaceContext& workspace, std::string_view relay_url,
                                              SecretText token, KeyedLocks& runs, const SyncRoleGate& gate);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<NotebookSyncReport> {
  static constexpr auto record = describe_record<NotebookSyncReport>(
      "NotebookSyncReport", required("state", &NotebookSyncReport::state),
      required("pushedChanges", &NotebookSyncReport::pushed_changes),
      required("pushedObjects", &NotebookSyncReport::pushed_objects),
      required("pulledChanges", &NotebookSyncReport::pulled_changes),
      required("appliedNotes", &NotebookSyncReport::applied_notes),
      required("conflicts", &NotebookSyncReport::conflicts),
      optional("message", &NotebookSyncReport::message, WhenAbsent::null));
};
}  // namespace tessak::json
