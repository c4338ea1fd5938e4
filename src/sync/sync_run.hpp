#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/error.hpp"
#include "notebook/notebook_store.hpp"
#include "sync/relay_client.hpp"
#include "sync/sync_engine.hpp"
#include "sync/sync_state.hpp"
#include "sync/sync_state_lock.hpp"

namespace tessak {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What became of one pulled change: applied; not applied for now (what the relay sent, a key
// not held yet, this machine's files), so fetched again at later runs; or never to apply on any
// device, its own sealed content being invalid, so set aside for good.
struct Applied {};
struct NotApplied {
  std::string reason;
};
struct NeverApplies {
  std::string reason;
};
using PullOutcome = std::variant<Applied, NotApplied, NeverApplies, RelayError>;

// One sync run: the push (sync_push.cpp), the pull (sync_pull.cpp) and what they share, the
// report and the markers, saved in batches of steps (sync_run.cpp).
class SyncRun {
 public:
  SyncRun(const NotebookSyncContext& context, const WorkspaceKey& key, RelayClient& relay);

  // Over the state file that `held` holds.
  Result<NotebookSyncReport> run(const SyncStateLock& held);

 private:
  Result<NotebookSyncReport> run_steps();
  Status save();
  Status step_done();
  bool ended(const RelayError& error);
  bool no_head_number_left();
  std::vector<PendingPull>& pending();
  std::optional<std::string> message();
  static std::string plural(std::size_t count, std::string_view word);

  // False when a relay failure ended the run.
  Result<bool> push();
  Result<bool> put_head();
  Result<bool> pull();
  bool make_room();
  Result<bool> retry_pending();
  Result<PullOutcome> apply(const std::string& id, const std::string& envelope_text, bool late);

  const NotebookSyncContext& context_;
  const WorkspaceKey& key_;
  RelayClient& relay_;
  NotebookStore notebook_;
  std::optional<SyncStateLocation> state_file_;
  SyncStateFile state_;
  std::size_t unsaved_steps_ = 0;  // steps whose markers are set but not saved
  NotebookSyncReport report_;
  std::vector<std::string> notes_;  // what the message says besides the pending changes
  bool push_stopped_ = false;  // a change of this device could not be sent
  std::size_t invalid_ids_ = 0;
  std::size_t given_up_ = 0;
  std::vector<std::string> set_aside_;  // the reason of each change set aside for good
};

}  // namespace tessak
