#include "sync/sync_engine.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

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
#include "notes/vault_names.hpp"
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

bool all_digits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// "chg_", 17 digits of UTC time, "_", 32 lower-case hex digits: the only change ids that may
// name a file or a marker.
bool is_change_id(std::string_view id) {
  return id.size() == 54 && id.starts_with("chg_") && all_digits(id.substr(4, 17)) && id[21] == '_' &&
         is_lower_hex(id.substr(22));
}

bool is_relay_object_id(std::string_view id) {
  return id.size() == 71 && id.starts_with("sha256:") && is_lower_hex(id.substr(7));
}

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

// A pulled change that cannot apply here; it is skipped with this reason.
struct Skip {
  std::string reason;
};

// The pulled changes that were skipped, for the report's message.
class Skipped {
 public:
  void add(std::string reason) {
    ++count_;
    if (std::ranges::find(reasons_, reason) == reasons_.end()) reasons_.push_back(std::move(reason));
  }
  std::optional<std::string> message() const {
    if (count_ == 0) return std::nullopt;
    std::string text = fmt::format("skipped {} pulled change{} that cannot apply here: ", count_, count_ == 1 ? "" : "s");
    for (std::size_t i = 0; i < reasons_.size(); ++i) text += (i ? "; " : "") + reasons_[i];
    return text;
  }

 private:
  std::size_t count_ = 0;
  std::vector<std::string> reasons_;
};

class SyncRun {
 public:
  SyncRun(const NotebookSyncContext& context, std::span<const std::uint8_t> key, RelayClient& relay)
      : context_(context), key_(key), relay_(relay) {}

  Result<NotebookSyncReport> run() {
    state_ = TRY(load_sync_state(context_.workspace_root));
    report_.state = "pushing";
    if (!TRY(push())) return report_;
    if (!TRY(put_head())) return report_;
    report_.state = "pulling";
    if (!TRY(pull())) return report_;
    report_.state = report_.conflicts.empty() ? "idle" : "conflicted";
    report_.message = skipped_.message();
    return report_;
  }

 private:
  Status save() { return save_sync_state(context_.workspace_root, state_); }

  bool ended(const RelayError& error) {
    end_with_relay_error(report_, error);
    return false;
  }

  // False when a relay failure ended the run.
  Result<bool> push() {
    const auto changes = TRY(list_local_changes(context_.workspace_root));
    for (const auto& change : changes) {
      if (change.device_id != context_.notebook_device_id) continue;
      if (state_.push_marker && !(change.change_id > *state_.push_marker)) continue;
      std::optional<std::string> object_hash;
      if (change.object_id) {
        auto content = TRY(read_file_text(notebook_objects_dir(context_.workspace_root) / *change.object_id));
        auto sealed = seal_object_blob(key_, bytes_of(content));
        wipe_text(content);
        if (!sealed) return fail(std::move(sealed).error());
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
      TRY_STATUS(save());
    }
    return true;
  }

  Result<bool> put_head() {
    const auto changes = TRY(list_local_changes(context_.workspace_root));
    const auto own = std::ranges::find_if(changes.rbegin(), changes.rend(), [&](const NotebookChange& change) {
      return change.device_id == context_.notebook_device_id;
    });
    if (own == changes.rend()) return true;
    const std::uint64_t seq = state_.head_seq + 1;
    const auto head = TRY(build_signed_head(context_.workspace_id, context_.signing_key, context_.key_epoch, seq,
                                            own->change_id, now_rfc3339()));
    const auto refused = relay_.put_head(head.device_id, json::to_compact(json::write(head)));
    if (!refused) return ended(refused.error());
    if (!*refused) {
      state_.head_seq = seq;
      TRY_STATUS(save());
    }
    return true;
  }

  Result<bool> pull() {
    auto listed = relay_.list_changes(state_.pull_marker);
    if (!listed) return ended(listed.error());
    const auto changes_dir = notebook_changes_dir(context_.workspace_root);
    for (const auto& id : *listed) {
      if (!is_change_id(id)) {
        // Never a file name, a marker or a request path.
        skipped_.add("the relay listed an id that is not a change id");
        continue;
      }
      std::error_code error;
      if (std::filesystem::exists(changes_dir / (id + ".json"), error)) {
        state_.pull_marker = id;
        TRY_STATUS(save());
        continue;
      }
      auto envelope = relay_.get_change(id);
      if (!envelope) return ended(envelope.error());
      auto applied = TRY(apply(id, *envelope));
      if (!applied) return false;
      state_.pull_marker = id;
      TRY_STATUS(save());
      report_.state = "pulling";
    }
    return true;
  }

  // Opens, checks and applies one pulled change; false when a relay failure ended the run.
  // Checks of what the relay sent come before anything is written.
  Result<bool> apply(const std::string& id, const std::string& envelope_text) {
    auto opened = open_change_envelope(key_, envelope_text);
    if (!opened) return skip(opened.error().text());
    if (opened->change_id != id) return skip("the relay answered another change than it listed");
    auto remote = json::read_text<RemoteChange>(opened->payload);
    if (!remote) return skip(remote.error().text());
    const NotebookChange& change = remote->change;
    if (change.change_id != opened->change_id)
      return skip(AppError::crypto("change envelope id does not match its sealed payload").text());
    ++report_.pulled_changes;
    report_.state = "applying";
    if (!matches_hex_id(change.device_id, "dev_", 32)) return skip("a pulled change names an invalid device id");
    // The object id names a file of the log once the change is stored, deletes included.
    if (change.object_id && !matches_hex_id(*change.object_id, "obj_", 64))
      return skip("a pulled change names an invalid object id");

    const bool carries_content = !change.kind.ends_with(".delete") && remote->object_hash;
    if (carries_content) {
      if (!is_relay_object_id(*remote->object_hash)) return skip("a pulled change names an invalid object id");
      // The path is checked before the object is fetched, so that a refused path costs nothing.
      if (change.kind == "note.upsert" && !is_markdown_path(change.path))
        return skip(AppError::other("conflict copies only apply to Markdown notes").text());
      auto target = resolve_note_path(context_.notes_dir, change.path);
      if (!target) return skip(target.error().text());
      auto blob = relay_.get_object(*remote->object_hash);
      if (!blob) return ended(blob.error());
      if (sha256_content_id(bytes_of(*blob)) != *remote->object_hash)
        return skip("a pulled object does not match its id");
      auto content = decrypt_object_blob(key_, bytes_of(*blob));
      if (!content) return skip(content.error().text());
      const std::string_view plaintext(reinterpret_cast<const char*>(content->data()), content->size());
      const std::string hex = sha256_hex(plaintext);
      if (change.content_hash != "sha256:" + hex || (change.object_id && *change.object_id != "obj_" + hex))
        return skip("a pulled object does not match the change's content hash");
      auto inside = check_inside_notes_root(context_.notes_dir, *target);
      if (!inside) return skip(inside.error().text());
      TRY(store_notebook_object(context_.workspace_root, plaintext));
      if (change.kind == "note.upsert") {
        const auto outcome = TRY(write_note_with_conflict_copy(context_.notes_dir, change.path, content->view(),
                                                               context_.device_label, change.created_at));
        if (outcome.conflict_copy_path) report_.conflicts.push_back(*outcome.conflict_copy_path);
      } else {
        TRY_STATUS(write_pulled_file(context_.notes_dir, change.path, content->view()));
      }
      ++report_.applied_notes;
    }
    const auto change_file = notebook_changes_dir(context_.workspace_root) / (change.change_id + ".json");
    std::error_code error;
    if (!std::filesystem::exists(change_file, error))
      TRY_STATUS(write_file_atomic(change_file, notebook_change_file_text(change)));
    TRY_STATUS(write_device_head(context_.workspace_root, change.device_id, change.change_id));
    return true;
  }

  // A change that can never apply here must not hold back the ones after it: it is counted,
  // named in the report, and the marker moves past it.
  Result<bool> skip(std::string reason) {
    skipped_.add(std::move(reason));
    return true;
  }

  const NotebookSyncContext& context_;
  std::span<const std::uint8_t> key_;
  RelayClient& relay_;
  SyncStateFile state_;
  NotebookSyncReport report_;
  Skipped skipped_;
};

}  // namespace

Status write_pulled_file(const std::filesystem::path& notes_dir, std::string_view path,
                         std::span<const std::uint8_t> content) {
  const auto target = TRY(resolve_note_path(notes_dir, path));
  TRY_STATUS(check_inside_notes_root(notes_dir, target));
  return write_file_atomic(target, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

Result<NotebookSyncReport> run_notebook_sync(const NotebookSyncContext& context,
                                             std::span<const std::uint8_t> workspace_key, RelayClient& relay) {
  return SyncRun(context, workspace_key, relay).run();
}

Result<NotebookSyncReport> notebook_sync_task(std::string_view relay_url, SecretText token) {
  const auto workspace = TRY(open_active_workspace());
  const auto& manifest = workspace.manifest;
  if (!manifest.crypto.current_epoch) return fail(AppError::other("workspace has no key epoch yet"));
  const SecretBytes workspace_key = TRY(load_workspace_key(workspace.root, current_member_id(workspace)));
  auto device = TRY(load_or_create_device(workspace.root, device_label(), now_rfc3339()));
  NotebookSyncContext context{
      .signing_key = std::move(device.keys.signing),
      .workspace_root = workspace.root,
      .notes_dir = TRY(workspace_notes_dir(workspace.root, manifest.storage.kind, std::nullopt)),
      .workspace_id = manifest.id,
      .notebook_device_id = TRY(notebook_device_id(workspace.root)),
      .device_label = device_label(),
      .key_epoch = *manifest.crypto.current_epoch,
  };
  auto relay = RelayClient::create(relay_url, manifest.id, std::move(token));
  if (!relay) return fail(AppError::network(relay.error().text()));
  return run_notebook_sync(context, workspace_key.view(), *relay);
}

}  // namespace tessak
