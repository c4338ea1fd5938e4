// The pull: the other devices' changes after the pull marker, and those that did not apply
// before, opened, checked and stored in the notebook.
#include <algorithm>

#include <fmt/format.h>

#include "common/encoding/hex.hpp"
#include "common/json/record.hpp"
#include "common/uuid.hpp"
#include "sync/remote_change.hpp"
#include "sync/sync_crypto.hpp"
#include "sync/sync_run.hpp"

namespace tessak {
namespace {

bool is_relay_object_id(std::string_view id) {
  return id.size() == 71 && id.starts_with("sha256:") && is_lower_hex(id.substr(7));
}

}  // namespace

Result<bool> SyncRun::pull() {
  // The changes that did not apply before came first: they are tried first.
  if (!TRY(retry_pending())) return false;
  auto listed = relay_.list_changes(state_.pull_marker);
  if (!listed) return ended(listed.error());
  for (const auto& id : *listed) {
    if (!is_change_id(id)) {
      // Never a file name, a marker or a request path; nothing that could apply is lost.
      ++invalid_ids_;
      continue;
    }
    const bool waiting = std::ranges::any_of(pending(), [&](const PendingPull& p) { return p.change_id == id; });
    if (!waiting && !notebook_.holds_change(id)) {
      auto envelope = relay_.get_change(id);
      if (!envelope) return ended(envelope.error());
      const auto outcome = TRY(apply(id, *envelope, false));
      if (const auto* relay_error = std::get_if<RelayError>(&outcome)) return ended(*relay_error);
      if (const auto* never = std::get_if<NeverApplies>(&outcome)) set_aside_.push_back(never->reason);
      if (const auto* not_applied = std::get_if<NotApplied>(&outcome)) {
        if (!make_room()) {
          // Listed again by the next run, once the waiting ones have had their second try.
          notes_.push_back(fmt::format("the pull stopped before {}: {} wait already", id,
                                       plural(kMaxPendingPulls, "pulled change")));
          return true;
        }
        pending().push_back({id, not_applied->reason, 1});
      }
    }
    state_.pull_marker = id;
    TRY_STATUS(step_done());
    report_.state = "pulling";
  }
  return true;
}

// Room for one more waiting change: when the list is full, the change that has waited
// longest among those that failed at a later run as well is given up (never one that failed
// only once); false when there is none.
bool SyncRun::make_room() {
  auto& list = pending();
  if (list.size() < kMaxPendingPulls) return true;
  const auto oldest = std::ranges::find_if(list, [](const PendingPull& p) { return p.tries >= 2; });
  if (oldest == list.end()) return false;
  list.erase(oldest);
  ++given_up_;
  return true;
}

// Fetches every waiting change again and applies it as it would have applied in order. The
// relay being unreachable or refusing the token ends the run; any other failure leaves the
// change waiting with the new reason.
Result<bool> SyncRun::retry_pending() {
  const auto waiting = pending();
  for (const auto& entry : waiting) {
    std::optional<std::string> reason;
    if (!notebook_.holds_change(entry.change_id)) {
      auto envelope = relay_.get_change(entry.change_id);
      PullOutcome outcome = envelope ? TRY(apply(entry.change_id, *envelope, true)) : PullOutcome(envelope.error());
      if (const auto* relay_error = std::get_if<RelayError>(&outcome)) {
        if (relay_error->kind == RelayErrorKind::Offline || relay_error->kind == RelayErrorKind::AuthRequired)
          return ended(*relay_error);
        reason = relay_error->text();
      } else if (const auto* not_applied = std::get_if<NotApplied>(&outcome)) {
        reason = not_applied->reason;
      } else if (const auto* never = std::get_if<NeverApplies>(&outcome)) {
        // Waiting from before it was known never to apply: it leaves the list.
        set_aside_.push_back(never->reason);
      }
    }
    auto& list = pending();
    const auto at = std::ranges::find_if(list, [&](const PendingPull& p) { return p.change_id == entry.change_id; });
    if (at == list.end()) continue;
    if (reason) {
      at->reason = *reason;
      ++at->tries;
    } else {
      list.erase(at);
    }
    TRY_STATUS(step_done());
    report_.state = "pulling";
  }
  return true;
}

// Opens, checks and applies one pulled change. Checks of what the relay sent come before
// anything is written; a change that does not apply here names why. Only the workspace's member
// devices can seal a payload that opens, and the relay can neither alter it nor pass another
// blob off under the id it names: what that content itself gets wrong, it gets wrong for every
// device at every run, and the change never applies. The envelope's outer members, the blob the
// relay answers, keys and this machine's files may yet come right.
Result<PullOutcome> SyncRun::apply(const std::string& id, const std::string& envelope_text, bool late) {
  if (auto blocked = notebook_.change_file_blocked(id)) return NotApplied{std::move(*blocked)};
  auto opened = open_change_envelope(key_, envelope_text);
  if (!opened) return NotApplied{opened.error().text()};
  if (opened->change_id != id) return NotApplied{"the relay answered another change than it listed"};
  auto remote = json::read_text<RemoteChange>(opened->payload);
  if (!remote) return NeverApplies{remote.error().text()};
  const NotebookChange& change = remote->change;
  if (change.change_id != opened->change_id)
    return NotApplied{AppError::crypto("change envelope id does not match its sealed payload").text()};
  ++report_.pulled_changes;
  report_.state = "applying";
  if (!matches_hex_id(change.device_id, "dev_", 32)) return NeverApplies{"a pulled change names an invalid device id"};
  // The object id names a file of the log once the change is stored, deletes included.
  if (change.object_id && !matches_hex_id(*change.object_id, "obj_", 64))
    return NeverApplies{"a pulled change names an invalid object id"};

  const bool carries_content = !change.kind.ends_with(".delete") && remote->object_hash;
  if (carries_content) {
    if (!is_relay_object_id(*remote->object_hash)) return NeverApplies{"a pulled change names an invalid object id"};
    if (auto refused = NotebookStore::refused_path(change)) return NeverApplies{std::move(*refused)};
    auto blob = relay_.get_object(*remote->object_hash);
    if (!blob) return PullOutcome(blob.error());
    if (sha256_content_id(bytes_of(*blob)) != *remote->object_hash)
      return NotApplied{"a pulled object does not match its id"};
    auto content = decrypt_object_blob(key_, bytes_of(*blob));
    if (!content) return NotApplied{content.error().text()};
    const std::string_view plaintext(reinterpret_cast<const char*>(content->data()), content->size());
    if (!NotebookStore::names_content(change, plaintext))
      return NeverApplies{"a pulled object does not match the change's content hash"};
    auto stored =
        TRY(notebook_.store_pulled_content(context_.notes, change, content->view(), context_.device_label));
    if (stored.refused) return NotApplied{std::move(*stored.refused)};
    if (stored.conflict_copy_path) report_.conflicts.push_back(*stored.conflict_copy_path);
    ++report_.applied_notes;
  }
  TRY_STATUS(notebook_.log_pulled_change(change, late));
  return Applied{};
}

}  // namespace tessak
