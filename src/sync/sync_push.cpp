// The push: this installation's changes after the push marker with their objects, then its
// signed head.
#include <fmt/format.h>

#include "common/byte_size.hpp"
#include "common/json/record.hpp"
#include "common/secret_bytes.hpp"
#include "common/time.hpp"
#include "sync/remote_change.hpp"
#include "sync/sync_crypto.hpp"
#include "sync/sync_run.hpp"

namespace tessak {
namespace {

std::string remote_change_payload(const NotebookChange& change, const std::optional<std::string>& object_hash) {
  return json::to_compact(json::write(RemoteChange{change, object_hash}));
}

}  // namespace

Result<bool> SyncRun::push() {
  const auto changes = TRY(notebook_.own_changes_after(context_.notebook_device_id, state_.push_marker));
  for (const auto& change : changes) {
    std::optional<std::string> object_hash;
    if (change.object_id) {
      auto content = notebook_.read_object(change);
      if (!content) {
        // Nothing of it goes out, nor any later change, which the marker would pass over: the
        // run ends in error naming the file, and the next run tries from this change again.
        push_stopped_ = true;
        const auto later = static_cast<std::size_t>(&changes.back() - &change);
        notes_.push_back(fmt::format("the change of {} was not pushed{}: {}", change.path,
                                     later > 0 ? fmt::format(", nor the {} after it", plural(later, "change")) : "",
                                     content.error().text()));
        return true;
      }
      auto sealed = seal_object_blob(key_, bytes_of(*content));
      wipe_text(*content);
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

Result<bool> SyncRun::put_head() {
  const auto own = TRY(notebook_.newest_own_change_id(context_.notebook_device_id, state_.push_marker));
  if (!own) return true;
  if (no_head_number_left()) return false;
  const std::uint64_t seq = state_.head_seq + 1;
  const auto head =
      TRY(build_signed_head(context_.workspace_id, context_.signing_key, context_.key_epoch, seq, *own, now_rfc3339()));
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

}  // namespace tessak
