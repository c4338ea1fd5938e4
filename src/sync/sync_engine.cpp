#include "sync/sync_engine.hpp"

#include <algorithm>
#include <map>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "common/byte_size.hpp"
#include "common/encoding/hex.hpp"
#include "common/files.hpp"
#include "common/json/record.hpp"
#include "common/time.hpp"
#include "common/uuid.hpp"
#include "notebook/change_log.hpp"
#include "notebook/device_head.hpp"
#include "notebook/device_id.hpp"
#include "notebook/incoming_note.hpp"
#include "notebook/notebook_change.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/objects.hpp"
#include "notebook/own_changes.hpp"
#include "notes/notes_folder_names.hpp"
#include "sync/sync_crypto.hpp"
#include "sync/sync_state.hpp"
#include "workspace/device_identity.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/local_device.hpp"
#include "workspace/team.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool is_relay_object_id(std::string_view id) {
  return id.size() == 71 && id.starts_with("sha256:") && is_lower_hex(id.substr(7));
}

// The markers are saved once per batch of steps, after the files the batch wrote are on disk:
// waiting on the disk for every file of every change would cost more than the relay requests.
constexpr std::size_t kStepsPerSave = 64;
constexpr std::size_t kBytesPerSave = std::size_t{4} << 20;

// The sealed payload of one change: the change as its log holds it, and its object's relay id.
struct RemoteChange {
  NotebookChange change;
  std::optional<std::string> object_hash;
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<RemoteChange> {
  static constexpr auto record = describe_record<RemoteChange>(
      "RemoteChange", required("change", &RemoteChange::change),
      optional("objectHash", &RemoteChange::object_hash, WhenAbsent::null));
};
}  // namespace tessak::json

namespace tessak {
namespace {

std::string remote_change_payload(const NotebookChange& change, const std::optional<std::string>& object_hash) {
  return json::to_compact(json::write(RemoteChange{change, object_hash}));
}

void end_with_relay_error(NotebookSyncReport& report, const RelayError& error) {
  switch (error.kind) {
    case RelayErrorKind::Offline: report.state = "offline"; break;
    case RelayErrorKind::AuthRequired: report.state = "auth_required"; break;
    case RelayErrorKind::Conflict:
    case RelayErrorKind::Error: report.state = "error"; break;
  }
  report.message = error.text();
}

// Distinct reasons in the order first seen, joined for a message.
std::string joined_reasons(const std::vector<PendingPull>& pending) {
  std::vector<std::string_view> reasons;
  for (const auto& entry : pending) {
    if (std::ranges::find(reasons, entry.reason) == reasons.end()) reasons.push_back(entry.reason);
  }
  std::string text;
  for (const auto reason : reasons) text += (text.empty() ? "" : "; ") + std::string(reason);
  return text;
}

std::string plural(std::size_t count, std::string_view word) {
  return fmt::format("{} {}{}", count, word, count == 1 ? "" : "s");
}

// What became of one pulled change.
struct Applied {};
struct NotApplied {
  std::string reason;
};
using PullOutcome = std::variant<Applied, NotApplied, RelayError>;

class SyncRun {
 public:
  SyncRun(const NotebookSyncContext& context, const WorkspaceKey& key, RelayClient& relay)
      : context_(context), key_(key), relay_(relay) {}

  Result<NotebookSyncReport> run() {
    auto report = run_steps();
    // However the run ended, the steps done before keep their markers.
    if (unsaved_steps_ > 0 || !heads_.empty()) {
      auto saved = save();
      if (report && !saved) return fail(std::move(saved).error());
    }
    return report;
  }

 private:
  Result<NotebookSyncReport> run_steps() {
    state_path_ = TRY(installation_sync_state_path(context_.workspace_root));
    state_ = TRY(load_sync_state(context_.workspace_root));
    report_.state = "pushing";
    if (context_.key_epoch >= context_.workspace_epoch) {
      if (!TRY(push())) return report_;
      if (!TRY(put_head())) return report_;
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
    const bool refused_push = context_.key_epoch < context_.workspace_epoch;
    report_.state = refused_push ? "error" : report_.conflicts.empty() ? "idle" : "conflicted";
    report_.message = message();
    return report_;
  }

  // A marker never covers a step whose files could still be lost: they are flushed first.
  Status save() {
    TRY_STATUS(write_heads());
    TRY_STATUS(files_.flush());
    TRY_STATUS(save_sync_state_file(state_path_, state_));
    unsaved_steps_ = 0;
    return {};
  }

  // A step whose marker is set in memory, saved with the rest of its batch.
  Status step_done() {
    ++unsaved_steps_;
    if (unsaved_steps_ < kStepsPerSave && files_.bytes() < kBytesPerSave) return {};
    return save();
  }

  // A pulled change's device head, written with the rest of its batch: once per device and
  // batch rather than once per change, to the same end. A change that applies late never takes
  // the head back from a newer one of its device.
  void note_head(const std::string& device_id, const std::string& change_id, bool late) {
    const auto [head, added] = heads_.try_emplace(device_id, PendingHead{change_id, late});
    if (added) return;
    if (!late) head->second = {change_id, false};
    else if (change_id > head->second.change_id) head->second.change_id = change_id;
  }

  Status write_heads() {
    for (const auto& [device_id, head] : heads_) {
      if (head.only_if_newer)
        TRY_STATUS(write_device_head_if_newer(context_.workspace_root, device_id, head.change_id, &files_));
      else TRY_STATUS(write_device_head(context_.workspace_root, device_id, head.change_id, &files_));
    }
    heads_.clear();
    return {};
  }

  // Whether the change is in the local log, or takes its place there at the next flush.
  bool logged(const std::string& id) const {
    const auto file = notebook_changes_dir(context_.workspace_root) / (id + ".json");
    std::error_code error;
    return std::filesystem::exists(file, error) || files_.stages(file);
  }

  bool ended(const RelayError& error) {
    end_with_relay_error(report_, error);
    return false;
  }

  std::vector<PendingPull>& pending() {
    if (!state_.pending_pulls) state_.pending_pulls.emplace();
    return *state_.pending_pulls;
  }

  std::optional<std::string> message() {
    auto parts = notes_;
    if (!pending().empty()) {
      parts.push_back(fmt::format("{} pending, tried again at every run: {}",
                                  plural(pending().size(), "pulled change"), joined_reasons(pending())));
    }
    if (given_up_ > 0)
      parts.push_back(fmt::format("gave up on {} that failed at two runs, to make room for newer ones",
                                  plural(given_up_, "pulled change")));
    if (invalid_ids_ > 0)
      parts.push_back(fmt::format("skipped {} that {} not change ids", plural(invalid_ids_, "listed id"),
                                  invalid_ids_ == 1 ? "is" : "are"));
    if (parts.empty()) return std::nullopt;
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
  }

  // False when a relay failure ended the run.
  Result<bool> push() {
    const auto changes =
        TRY(own_changes_after(context_.workspace_root, context_.notebook_device_id, state_.push_marker));
    for (const auto& change : changes) {
      std::optional<std::string> object_hash;
      if (change.object_id) {
        auto content = TRY(read_file_text(notebook_objects_dir(context_.workspace_root) / *change.object_id));
        auto sealed = seal_object_blob(key_, bytes_of(content));
        wipe_text(content);
        if (!sealed) return fail(std::move(sealed).error());
        // The relay would take it, but no other device would ever pull it.
        if (sealed->blob.size() > kMaxRelayObjectBytes) {
          return ended({RelayErrorKind::Error,
                        fmt::format("put object: {}: the sealed object is larger than {}, the most other devices pull",
                                    change.path, byte_size_text(kMaxRelayObjectBytes))});
        }
        object_hash = sealed->relay_id;
        if (auto put = relay_.put_object(sealed->relay_id, std::move(sealed->blob)); !put) return ended(put.error());
        ++report_.pushed_objects;
      }
      auto payload = remote_change_payload(change, object_hash);
      auto envelope = seal_change_envelope(key_, change.change_id, context_.key_epoch, payload);
      wipe_text(payload);
      if (!envelope) return fail(std::move(envelope).error());
      if (auto posted = relay_.post_change(std::move(*envelope)); !posted) return ended(posted.error());
      ++report_.pushed_changes;
      state_.push_marker = change.change_id;
      TRY_STATUS(step_done());
    }
    return true;
  }

  Result<bool> put_head() {
    const auto own =
        TRY(newest_own_change_id(context_.workspace_root, context_.notebook_device_id, state_.push_marker));
    if (!own) return true;
    const std::uint64_t seq = state_.head_seq + 1;
    const auto head = TRY(build_signed_head(context_.workspace_id, context_.signing_key, context_.key_epoch, seq,
                                            *own, now_rfc3339()));
    const auto refused = relay_.put_head(head.device_id, json::to_compact(json::write(head)));
    if (!refused) return ended(refused.error());
    if (*refused) {
      notes_.push_back(fmt::format("the relay refused the head (seq {})", seq));
    } else {
      state_.head_seq = seq;
      TRY_STATUS(save());
    }
    return true;
  }

  Result<bool> pull() {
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
      if (!waiting && !logged(id)) {
        auto envelope = relay_.get_change(id);
        if (!envelope) return ended(envelope.error());
        const auto outcome = TRY(apply(id, *envelope, false));
        if (const auto* relay_error = std::get_if<RelayError>(&outcome)) return ended(*relay_error);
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
  bool make_room() {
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
  Result<bool> retry_pending() {
    const auto waiting = pending();
    for (const auto& entry : waiting) {
      std::optional<std::string> reason;
      if (!logged(entry.change_id)) {
        auto envelope = relay_.get_change(entry.change_id);
        PullOutcome outcome = envelope ? TRY(apply(entry.change_id, *envelope, true)) : PullOutcome(envelope.error());
        if (const auto* relay_error = std::get_if<RelayError>(&outcome)) {
          if (relay_error->kind == RelayErrorKind::Offline || relay_error->kind == RelayErrorKind::AuthRequired)
            return ended(*relay_error);
          reason = relay_error->text();
        } else if (const auto* not_applied = std::get_if<NotApplied>(&outcome)) {
          reason = not_applied->reason;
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
  // anything is written; a change that does not apply here names why.
  Result<PullOutcome> apply(const std::string& id, const std::string& envelope_text, bool late) {
    auto opened = open_change_envelope(key_, envelope_text);
    if (!opened) return NotApplied{opened.error().text()};
    if (opened->change_id != id) return NotApplied{"the relay answered another change than it listed"};
    auto remote = json::read_text<RemoteChange>(opened->payload);
    if (!remote) return NotApplied{remote.error().text()};
    const NotebookChange& change = remote->change;
    if (change.change_id != opened->change_id)
      return NotApplied{AppError::crypto("change envelope id does not match its sealed payload").text()};
    ++report_.pulled_changes;
    report_.state = "applying";
    if (!matches_hex_id(change.device_id, "dev_", 32)) return NotApplied{"a pulled change names an invalid device id"};
    // The object id names a file of the log once the change is stored, deletes included.
    if (change.object_id && !matches_hex_id(*change.object_id, "obj_", 64))
      return NotApplied{"a pulled change names an invalid object id"};

    const bool carries_content = !change.kind.ends_with(".delete") && remote->object_hash;
    if (carries_content) {
      if (!is_relay_object_id(*remote->object_hash)) return NotApplied{"a pulled change names an invalid object id"};
      // A failure that concerns a file names its path.
      const auto at_path = [&](const AppError& error) { return NotApplied{change.path + ": " + error.text()}; };
      // The path is checked before the object is fetched, so that a refused path costs nothing.
      if (change.kind == "note.upsert" && !is_markdown_path(change.path))
        return at_path(AppError::other("conflict copies only apply to Markdown notes"));
      auto target = resolve_note_path(context_.notes_dir, change.path);
      if (!target) return NotApplied{target.error().text()};
      auto blob = relay_.get_object(*remote->object_hash);
      if (!blob) return PullOutcome(blob.error());
      if (sha256_content_id(bytes_of(*blob)) != *remote->object_hash)
        return NotApplied{"a pulled object does not match its id"};
      auto content = decrypt_object_blob(key_, bytes_of(*blob));
      if (!content) return NotApplied{content.error().text()};
      const std::string_view plaintext(reinterpret_cast<const char*>(content->data()), content->size());
      const std::string hex = sha256_hex(plaintext);
      if (change.content_hash != "sha256:" + hex || (change.object_id && *change.object_id != "obj_" + hex))
        return NotApplied{"a pulled object does not match the change's content hash"};
      if (auto inside = check_inside_notes_root(context_.notes_dir, *target); !inside) return at_path(inside.error());
      TRY(store_notebook_object(context_.workspace_root, plaintext, &files_));
      if (change.kind == "note.upsert") {
        auto outcome = write_note_with_conflict_copy(context_.notes_dir, change.path, content->view(),
                                                     context_.device_label, change.created_at, &files_);
        if (!outcome) return at_path(outcome.error());
        if (outcome->conflict_copy_path) report_.conflicts.push_back(*outcome->conflict_copy_path);
      } else if (auto written = write_incoming_file(context_.notes_dir, change.path, content->view(), &files_);
                 !written) {
        return at_path(written.error());
      }
      ++report_.applied_notes;
    }
    // The change file takes its name only once the files above are on disk: a change in the
    // log is one whose files are complete, and a pull that stops before skips none of it.
    if (!logged(change.change_id)) {
      const auto change_file = notebook_changes_dir(context_.workspace_root) / (change.change_id + ".json");
      TRY_STATUS(files_.stage(change_file, notebook_change_file_text(change)));
    }
    note_head(change.device_id, change.change_id, late);
    return Applied{};
  }

  const NotebookSyncContext& context_;
  const WorkspaceKey& key_;
  RelayClient& relay_;
  std::filesystem::path state_path_;
  SyncStateFile state_;
  FlushBatch files_;               // written since the last save
  std::size_t unsaved_steps_ = 0;  // steps whose markers are set but not saved
  struct PendingHead {
    std::string change_id;
    bool only_if_newer = false;
  };
  std::map<std::string, PendingHead> heads_;  // by device id, written at the next save
  NotebookSyncReport report_;
  std::vector<std::string> notes_;  // what the message says besides the pending changes
  std::size_t invalid_ids_ = 0;
  std::size_t given_up_ = 0;
};

}  // namespace

Result<NotebookSyncReport> run_notebook_sync(const NotebookSyncContext& context, const WorkspaceKey& workspace_key,
                                             RelayClient& relay) {
  return SyncRun(context, workspace_key, relay).run();
}

Result<NotebookSyncReport> notebook_sync_task(KeptWorkspace& active, std::string_view relay_url, SecretText token,
                                              KeyedLocks& runs) {
  const auto kept = TRY(active.current());
  const auto& workspace = kept->context;
  const auto& manifest = workspace.manifest;
  // Two runs of one workspace at once would post the same changes twice and put the same head
  // number twice: a second run waits for the first to end, then runs.
  const auto one_run = runs.lock(manifest.id);
  if (!manifest.crypto.current_epoch) return fail(AppError::other("workspace has no key epoch yet"));
  const auto granted = TRY(load_granted_workspace_key(workspace.root, current_member_id(workspace)));
  auto device = TRY(load_or_create_device(workspace.root, device_label(), now_rfc3339()));
  NotebookSyncContext context{
      .signing_key = std::move(device.keys.signing),
      .workspace_root = workspace.root,
      .notes_dir = TRY(workspace_notes_dir(workspace.root, manifest.storage.kind, std::nullopt)),
      .workspace_id = manifest.id,
      .notebook_device_id = TRY(notebook_device_id(workspace.root)),
      .device_label = device_label(),
      .key_epoch = granted.epoch,
      .workspace_epoch = *manifest.crypto.current_epoch,
  };
  auto relay = RelayClient::create(relay_url, manifest.id, std::move(token));
  if (!relay) return fail(AppError::network(relay.error().text()));
  return run_notebook_sync(context, granted.key, *relay);
}

}  // namespace tessak
