#include "sync/sync_run.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>


namespace tessak {
namespace {

// The markers are saved once per batch of steps, after the files the batch wrote are on disk:
// waiting on the disk for every file of every change would cost more than the relay requests.
constexpr std::size_t kStepsPerSave = 64;
constexpr std::size_t kBytesPerSave = std::size_t{4} << 20;

void end_with_relay_error(NotebookSyncReport& report, const RelayError& error) {
  switch (error.kind) {
    case RelayErrorKind::Offline: report.state = "offline"; break;
    case RelayErrorKind::AuthRequired: report.state = "auth_required"; break;
    case RelayErrorKind::Conflict:
    case RelayErrorKind::Error: report.state = "error"; break;
  }
  report.message = error.text();
}

// Distinct reasons in the order first seen, joined for a message; beyond `most` of them, "…".
std::string joined_reasons(const std::vector<std::string_view>& all,
                           std::size_t most = std::numeric_limits<std::size_t>::max()) {
  std::vector<std::string_view> reasons;
  for (const auto reason : all) {
    if (std::ranges::find(reasons, reason) == reasons.end()) reasons.push_back(reason);
  }
  std::string text;
  for (std::size_t i = 0; i < reasons.size() && i < most; ++i)
    text += (text.empty() ? "" : "; ") + std::string(reasons[i]);
  if (reasons.size() > most) text += "; …";
  return text;
}

std::string joined_reasons(const std::vector<PendingPull>& pending) {
  std::vector<std::string_view> reasons;
  for (const auto& entry : pending) reasons.push_back(entry.reason);
  return joined_reasons(reasons);
}

}  // namespace

SyncRun::SyncRun(const NotebookSyncContext& context, const WorkspaceKey& key, RelayClient& relay)
    : context_(context), key_(key), relay_(relay), notebook_(context.workspace_root, context.folder_owner) {}

Result<NotebookSyncReport> SyncRun::run(const SyncStateLock& held) {
  // Held from the state's loading to its last save: the state is this installation's, whichever
  // of its processes runs.
  state_file_ = held.state_file();
  auto report = run_steps();
  // However the run ended, the steps done before keep their markers.
  if (unsaved_steps_ > 0 || notebook_.has_uncommitted_heads()) {
    auto saved = save();
    if (report && !saved) return fail(std::move(saved).error());
  }
  return report;
}

Result<NotebookSyncReport> SyncRun::run_steps() {
  state_ = TRY(load_sync_state(notebook_));
  if (no_head_number_left()) return report_;
  report_.state = "pushing";
  if (context_.key_epoch >= context_.workspace_epoch) {
    if (!TRY(push())) return report_;
    // A head would name changes that did not go out.
    if (!push_stopped_ && !TRY(put_head())) return report_;
  } else {
    // Sealed with this key, an envelope would not open for the devices that hold only the
    // current one: nothing of this device leaves it until it holds the current key.
    notes_.push_back(fmt::format(
        "this device holds the workspace key of epoch {}, but the workspace is at epoch {}: an owner or admin "
        "must re-approve this device before its changes can be pushed",
        context_.key_epoch, context_.workspace_epoch));
  }
  report_.state = "pulling";
  if (!TRY(pull())) return report_;
  const bool refused_push = context_.key_epoch < context_.workspace_epoch || push_stopped_;
  report_.state = refused_push ? "error" : report_.conflicts.empty() ? "idle" : "conflicted";
  report_.message = message();
  return report_;
}

// A marker never covers a step whose files could still be lost: the notebook makes them
// durable first.
Status SyncRun::save() {
  TRY_STATUS(notebook_.commit([&] { return save_sync_state_file(*state_file_, state_); }));
  unsaved_steps_ = 0;
  return {};
}

// A step whose marker is set in memory, saved with the rest of its batch.
Status SyncRun::step_done() {
  ++unsaved_steps_;
  if (unsaved_steps_ < kStepsPerSave && notebook_.uncommitted_bytes() < kBytesPerSave) return {};
  return save();
}

bool SyncRun::ended(const RelayError& error) {
  end_with_relay_error(report_, error);
  return false;
}

// The head after the largest number would wrap to 0, which every device has seen already.
bool SyncRun::no_head_number_left() {
  if (state_.head_seq < std::numeric_limits<std::uint64_t>::max()) return false;
  report_.state = "error";
  report_.message = fmt::format(
      "the sync state holds the largest head number ({}): no later head can be numbered, so nothing is pushed",
      state_.head_seq);
  return true;
}

std::vector<PendingPull>& SyncRun::pending() {
  if (!state_.pending_pulls) state_.pending_pulls.emplace();
  return *state_.pending_pulls;
}

std::string SyncRun::plural(std::size_t count, std::string_view word) {
  return fmt::format("{} {}{}", count, word, count == 1 ? "" : "s");
}

std::optional<std::string> SyncRun::message() {
  auto parts = notes_;
  if (!pending().empty()) {
    parts.push_back(fmt::format("{} pending, tried again at every run: {}", plural(pending().size(), "pulled change"),
                                joined_reasons(pending())));
  }
  if (given_up_ > 0)
    parts.push_back(fmt::format("gave up on {} that failed at two runs, to make room for newer ones",
                                plural(given_up_, "pulled change")));
  if (!set_aside_.empty()) {
    std::vector<std::string_view> reasons(set_aside_.begin(), set_aside_.end());
    parts.push_back(fmt::format("skipped {} that no device can apply: {}", plural(set_aside_.size(), "pulled change"),
                                joined_reasons(reasons, 5)));
  }
  if (invalid_ids_ > 0)
    parts.push_back(fmt::format("skipped {} that {}", plural(invalid_ids_, "listed id"),
                                invalid_ids_ == 1 ? "is not a change id" : "are not change ids"));
  if (parts.empty()) return std::nullopt;
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

}  // namespace tessak
