// tessak-label: threaded

// The sync engine against the loopback test relay, with content that only a holder of the
// workspace key could seal: what a pull refuses, skips and applies.
#include "sync/sync_engine.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "common/files.hpp"
#include "notebook/change_log.hpp"
#include "notebook/device_id.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/objects.hpp"
#include "notebook/notebook_snapshot.hpp"
#include "notebook/recording.hpp"
#include "common/rooted_files.hpp"
#include "support/held_folder.hpp"
#include "support/isolated_home.hpp"
#include "support/owner_files.hpp"
#include "support/renames_into.hpp"
#include "support/temp_dir.hpp"
#include "sync/sync_crypto.hpp"
#include "sync/sync_state.hpp"
#include "sync/sync_status.hpp"
#include "sync/test_relay.hpp"
#include "workspace/manifest.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TestRelay;

constexpr std::string_view kWorkspaceId = "ws_00112233445566778899aabbccddeeff";

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

WorkspaceKey test_key(std::uint8_t seed) {
  std::vector<std::uint8_t> key(32);
  for (std::size_t i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(seed + i);
  return WorkspaceKey::from_bytes(key).value();
}

Ed25519SigningKey signing_key() {
  SecretBytes seed(32);
  for (std::size_t i = 0; i < 32; ++i) seed.data()[i] = static_cast<std::uint8_t>(7 * i);
  return Ed25519SigningKey::from_seed(std::move(seed)).value();
}

// One installation: its workspace folder, notes folder and notebook device id.
struct Device {
  TempDir dir;
  fs::path root = fs::canonical(dir.path());
  fs::path notes = root / "notes";
  NotebookSyncContext context;

  Device() : context{signing_key(), testing::held_folder(root), {}, testing::held_folder(notes), std::string(kWorkspaceId), "", "box", 1} {
    context.notebook_device_id = notebook_device_id(context.workspace_root, {}).value();
  }
  NotebookContext notebook() const { return {context.workspace_root, std::string(kWorkspaceId), "mem_owner"}; }
  // The notebook as a run of this installation sees it: a folder of its own alone.
  NotebookStore store() const { return {context.workspace_root, {}}; }
  Result<NotebookSyncStatus> status() const {
    WorkspaceContext workspace{context.workspace_root, new_manifest("Box"), {}, {}};
    workspace.manifest.storage.kind = "local_app_data";
    return notebook_sync_status(workspace);
  }

  NotebookChange write(const std::string& path, const std::string& text) {
    EXPECT_TRUE(write_file_atomic(notes / path, text));
    return record_notebook_change(notebook(), notes, notes / path, NotebookChangeKind::NoteUpsert, std::string_view(text))
        .value();
  }
  std::vector<std::string> change_ids() {
    std::vector<std::string> ids;
    const auto changes = list_local_changes(context.workspace_root).value();
    for (const auto& change : changes) ids.push_back(change.change_id);
    return ids;
  }
};

class SyncEngine : public ::testing::Test {
 protected:
  // What the installation notes about the log stays in the test's own application-data folder.
  testing::IsolatedHome home_;
  TestRelay relay_;
  WorkspaceKey key_ = test_key(1);

  Result<NotebookSyncReport> run(Device& device, std::chrono::milliseconds timeout = kRelayRequestTimeout) {
    auto client = RelayClient::create(relay_.url(), std::string(kWorkspaceId), SecretText("secret-token"), timeout);
    const auto held = hold_sync_run(device.store());
    if (!held) return fail(held.error());
    return run_notebook_sync(device.context, key_, *client, *held);
  }

  // An envelope sealed with the workspace key around a change record of our making.
  std::string sealed(const nlohmann::ordered_json& change, const std::optional<std::string>& object_hash,
                     const WorkspaceKey& key) {
    nlohmann::ordered_json payload{{"change", change}, {"objectHash", object_hash ? nlohmann::ordered_json(*object_hash) : nullptr}};
    return seal_change_envelope(key, change["changeId"].get<std::string>(), 1, payload.dump()).value();
  }
  nlohmann::ordered_json change(const std::string& id, const std::string& kind, const std::string& path,
                                const std::string& content, const std::string& device = "dev_0123456789abcdef0123456789abcdef") {
    const std::string hex = sha256_hex(content);
    return {{"format", "tessak.notebook.change.v1"}, {"changeId", id}, {"workspaceId", kWorkspaceId},
            {"deviceId", device}, {"authorMemberId", "mem_other"}, {"parentHeads", nlohmann::json::array()},
            {"kind", kind}, {"path", path}, {"objectId", "obj_" + hex}, {"contentHash", "sha256:" + hex},
            {"createdAt", "2026-01-02T03:04:05.678+00:00"}};
  }
  // Stores a sealed change and its object on the relay.
  void offer(const nlohmann::ordered_json& record, const std::string& content, const WorkspaceKey& key,
             std::optional<std::string> object_hash_override = std::nullopt) {
    auto store = relay_.store(std::string(kWorkspaceId));
    const auto object = seal_object_blob(key, bytes(content)).value();
    store.objects[object.relay_id] = object.blob;
    const auto hash = object_hash_override.value_or(object.relay_id);
    store.changes.emplace_back(record["changeId"], sealed(record, hash, key));
    relay_.replace_store(std::string(kWorkspaceId), store);
  }
};

std::string id(int n) { return fmt::format("chg_20260102030405{:03}_{:032x}", n, n); }

// What may yet apply (an envelope under a key not held yet) waits and is fetched again; what a
// member device sealed wrongly itself (a path the rules refuse, a device id that is none,
// content other than its hash names) can apply on no device: it is set aside for good, named
// once. The changes behind both apply at once.
TEST_F(SyncEngine, PullKeepsWhatMayYetApplyWaitingSetsAsideWhatNeverCanAndGoesOn) {
  Device device;
  TempDir outside;
  offer(change(id(1), "note.upsert", "../escape.md", "x"), "x", key_);
  offer(change(id(2), "note.upsert", "notes.txt", "x"), "x", key_);
  offer(change(id(3), "note.upsert", "a.md", "old key"), "old key", test_key(9));
  offer(change(id(4), "attachment.upsert", "a/../../b.png", "x"), "x", key_);
  offer(change(id(5), "note.upsert", "a.md", "x", "../../heads/evil"), "x", key_);
  auto wrong_hash = change(id(6), "note.upsert", "a.md", "claimed");
  offer(wrong_hash, "substituted", key_);
  offer(change(id(7), "note.upsert", "good.md", "applied"), "applied", key_);

  const auto report = run(device).value();
  EXPECT_EQ(report.state, "idle");
  EXPECT_EQ(report.applied_notes, 1u);
  EXPECT_EQ(report.message,
            "1 pulled change pending, tried again at every run: crypto error: change decrypt failed (wrong key or "
            "tampered); skipped 5 pulled changes that no device can apply: invalid note path ../escape.md; "
            "notes.txt: conflict copies only apply to Markdown notes; invalid note path a/../../b.png; "
            "a pulled change names an invalid device id; "
            "a pulled object does not match the change's content hash");
  EXPECT_EQ(read_file_text(device.notes / "good.md").value(), "applied");
  EXPECT_EQ(device.change_ids(), std::vector<std::string>{id(7)});
  EXPECT_FALSE(fs::exists(device.notes / "a.md"));
  EXPECT_FALSE(fs::exists(device.root / "escape.md"));
  const auto state = load_sync_state(device.store()).value();
  EXPECT_EQ(state.pull_marker, id(7));
  ASSERT_TRUE(state.pending_pulls);
  ASSERT_EQ(state.pending_pulls->size(), 1u);
  EXPECT_EQ(state.pending_pulls->front().change_id, id(3));

  // Only the one that may yet apply is fetched again; the others are not named again.
  relay_.clear_requests();
  const auto again = run(device).value();
  EXPECT_EQ(again.message,
            "1 pulled change pending, tried again at every run: crypto error: change decrypt failed (wrong key or "
            "tampered)");
  EXPECT_EQ(again.applied_notes, 0u);
  std::vector<std::string> fetched;
  for (const auto& line : relay_.request_lines()) {
    if (line.find("/changes/chg_") != std::string::npos) fetched.push_back(line.substr(line.size() - id(3).size()));
  }
  EXPECT_EQ(fetched, std::vector<std::string>{id(3)});
}

// A change set aside for good among many distinct reasons: the message names a few of them.
TEST_F(SyncEngine, TheMessageNamesAFewReasonsOfTheChangesSetAside) {
  Device device;
  for (int n = 1; n <= 8; ++n) offer(change(id(n), "note.upsert", fmt::format("../out{}.md", n), "x"), "x", key_);
  const auto report = run(device).value();
  EXPECT_EQ(report.message,
            "skipped 8 pulled changes that no device can apply: invalid note path ../out1.md; "
            "invalid note path ../out2.md; invalid note path ../out3.md; invalid note path ../out4.md; "
            "invalid note path ../out5.md; …");
  EXPECT_EQ(load_sync_state(device.store())->pull_marker, id(8));
}

// The waiting list is bounded without forgetting a change on its first failure: a full list
// stops the pull until the waiting ones have failed once more, then the oldest of them makes
// room and the pull goes on.
TEST_F(SyncEngine, AFullWaitingListStopsThePullUntilItsOldestFailedTwice) {
  Device device;
  const int waiting = static_cast<int>(kMaxPendingPulls);
  for (int n = 1; n <= waiting + 1; ++n) offer(change(id(n), "note.upsert", "a.md", "old key"), "old key", test_key(9));
  offer(change(id(waiting + 2), "note.upsert", "good.md", "applied"), "applied", key_);

  const auto first = run(device).value();
  EXPECT_EQ(first.applied_notes, 0u);
  EXPECT_EQ(first.message, fmt::format("the pull stopped before {}: {} pulled changes wait already; {} pulled changes "
                                       "pending, tried again at every run: crypto error: change decrypt failed (wrong "
                                       "key or tampered)",
                                       id(waiting + 1), waiting, waiting));
  EXPECT_EQ(load_sync_state(device.store())->pull_marker, id(waiting));

  const auto second = run(device).value();
  EXPECT_EQ(second.applied_notes, 1u);
  EXPECT_EQ(second.message, fmt::format("{} pulled changes pending, tried again at every run: crypto error: change "
                                        "decrypt failed (wrong key or tampered); gave up on 1 pulled change that failed "
                                        "at two runs, to make room for newer ones",
                                        waiting));
  EXPECT_EQ(read_file_text(device.notes / "good.md").value(), "applied");
  const auto state = load_sync_state(device.store()).value();
  EXPECT_EQ(state.pull_marker, id(waiting + 2));
  EXPECT_EQ(state.pending_pulls->front().change_id, id(2));
  EXPECT_EQ(state.pending_pulls->back().change_id, id(waiting + 1));
}

// A change that arrives late never takes its device's head back from a newer one.
TEST_F(SyncEngine, AChangeThatAppliesLateLeavesTheNewerHead) {
  Device device;
  const std::string sender = "dev_0123456789abcdef0123456789abcdef";
  offer(change(id(1), "note.upsert", "a.md", "first"), "first", key_);
  offer(change(id(2), "note.upsert", "b.md", "second"), "second", key_);
  int wrong = 0;
  relay_.set_hook([&](const std::string& label, const TestRelay::Request& request) -> std::optional<TestRelay::Reply> {
    if (label == "get change" && request.path.ends_with(id(1)) && wrong++ == 0) return TestRelay::Reply{200, "{}"};
    return std::nullopt;
  });
  EXPECT_EQ(run(device)->applied_notes, 1u);
  EXPECT_EQ(run(device)->applied_notes, 1u);
  EXPECT_EQ(read_file_text(device.notes / "a.md").value(), "first");
  const auto head = read_file_text(notebook_heads_dir(device.root) / (sender + ".json")).value();
  EXPECT_NE(head.find(id(2)), std::string::npos) << head;
}

TEST_F(SyncEngine, PulledDeleteKeepsTheFileAndOtherKindsReplace) {
  Device device;
  ASSERT_TRUE(write_file_atomic(device.notes / "keep.md", "local"));
  ASSERT_TRUE(write_file_atomic(device.notes / "attachments/pic.png", "old"));
  auto deleted = change(id(1), "note.delete", "keep.md", "");
  deleted["objectId"] = nullptr;
  deleted["contentHash"] = nullptr;
  auto store = relay_.store(std::string(kWorkspaceId));
  store.changes.emplace_back(id(1), sealed(deleted, std::nullopt, key_));
  relay_.replace_store(std::string(kWorkspaceId), store);
  offer(change(id(2), "attachment.upsert", "attachments/pic.png", "new"), "new", key_);

  const auto report = run(device).value();
  EXPECT_EQ(report.pulled_changes, 2u);
  EXPECT_EQ(report.applied_notes, 1u);
  EXPECT_EQ(read_file_text(device.notes / "keep.md").value(), "local");
  EXPECT_EQ(read_file_text(device.notes / "attachments/pic.png").value(), "new");
  EXPECT_EQ(device.change_ids(), (std::vector<std::string>{id(1), id(2)}));
  EXPECT_TRUE(fs::exists(notebook_heads_dir(device.root) / "dev_0123456789abcdef0123456789abcdef.json"));
}

// The state is saved once per batch of 64 steps and at the end of the run, after the batch's
// files are on disk, rather than once per change; every marker still ends where it did.
TEST_F(SyncEngine, TheStateIsSavedOncePerBatchOfSteps) {
  Device device;
  for (int n = 1; n <= 130; ++n) {
    const auto text = "pulled " + std::to_string(n);
    offer(change(id(n), "note.upsert", "in/n" + std::to_string(n) + ".md", text), text, key_);
  }
  testing::RenamesInto saves(device.store().shared_sync_state_file().shown().parent_path(), "state.json");
  EXPECT_EQ(run(device)->applied_notes, 130u);
  // 64 and 128 pulled, then the end of the run.
  EXPECT_EQ(saves.take(), 3);
  EXPECT_EQ(load_sync_state(device.store())->pull_marker, id(130));
  EXPECT_EQ(device.change_ids().size(), 130u);
  EXPECT_EQ(read_file_text(device.notes / "in/n130.md").value(), "pulled 130");

  for (int n = 0; n < 70; ++n) device.write("own" + std::to_string(n) + ".md", "own " + std::to_string(n));
  const auto own = device.change_ids().back();
  const auto report = run(device).value();
  EXPECT_EQ(report.pushed_changes, 70u);
  // 64 posted, the head, 64 of the 70 listed back, the end of the run.
  EXPECT_EQ(saves.take(), 4);
  const auto state = load_sync_state(device.store()).value();
  EXPECT_EQ(state.push_marker, own);
  EXPECT_EQ(state.pull_marker, own);
  EXPECT_EQ(state.head_seq, 1u);
}

TEST_F(SyncEngine, ARelayThatDoesNotAnswerInTimeEndsTheRunOffline) {
  Device device;
  device.write("a.md", "a");
  relay_.set_hook([](const std::string& label, const TestRelay::Request&) {
    if (label == "post change") std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    return std::optional<TestRelay::Reply>();
  });
  // The limit leaves the object's upload time to finish on a loaded machine (under a sanitizer
  // too); only the stalled change runs out of it.
  const auto report = run(device, std::chrono::milliseconds(1500)).value();
  EXPECT_EQ(report.state, "offline");
  EXPECT_EQ(report.pushed_objects, 1u);
  EXPECT_EQ(report.pushed_changes, 0u);
  EXPECT_TRUE(report.message->starts_with("relay offline: ")) << *report.message;
  EXPECT_FALSE(fs::exists(device.store().shared_sync_state_file().shown()));
}

// On a folder shared with another installation, this device's waiting change among many of the
// other's, before and after its push marker, is counted and pushed, and the head names it; the
// history up to the marker is not read again.
TEST_F(SyncEngine, AnOwnChangeAmongManyOfAnotherDeviceIsCountedPushedAndHeaded) {
  Device device;
  device.write("a.md", "1");
  ASSERT_EQ(run(device)->pushed_changes, 1u);
  const auto changes = notebook_changes_dir(device.root);
  const std::string other = "dev_0123456789abcdef0123456789abcdef";
  for (int n = 0; n < 200; ++n) {
    const auto later = fmt::format("chg_20990101000000{:03}_{:032x}", n, n);
    for (const auto& at : {id(n), later})
      std::ofstream(changes / (at + ".json")) << change(at, "note.upsert", "b.md", "b", other).dump(2);
  }
  std::ofstream(changes / (id(500) + ".json")) << "{}";
  const auto waiting = device.write("a.md", "2");

  EXPECT_EQ(device.status().value().pending_local_changes, 1u);
  const auto report = run(device).value();
  EXPECT_EQ(report.state, "idle");
  EXPECT_EQ(report.pushed_changes, 1u);
  EXPECT_EQ(load_sync_state(device.store())->push_marker, waiting.change_id);
  const auto heads = relay_.store(std::string(kWorkspaceId)).heads;
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(heads.begin()->second)["headChange"], waiting.change_id);
  EXPECT_EQ(device.status().value().pending_local_changes, 0u);
}

// A workspace folder that another member renames aside, putting at its name a link to another
// workspace of the owner's: what was opened before is what the recordings, the snapshot, the
// index rebuild, the status and the run read and write. The other workspace lends the run no
// change, device id or state, and gets nothing written into it.
TEST_F(SyncEngine, AFolderPutAtTheWorkspacesNameAfterItsOpeningLendsNothing) {
  Device team;
  Device other;
  other.write("private.md", "the owner's private note");
  const auto team_change = team.write("team.md", "team text");
  const auto other_before = testing::files_with_modes(other.root);
  const fs::path aside = team.root.string() + ".aside";
  fs::rename(team.root, aside);
  fs::create_directory_symlink(other.root, team.root);

  ASSERT_TRUE(write_file_below(team.context.notes, "later.md", "later team text"));
  const auto snapshot = take_notebook_snapshot(team.notebook(), team.context.notes).value();
  EXPECT_EQ(snapshot.added, 1u);
  EXPECT_EQ(rebuild_notebook_index(team.notebook(), team.context.notes).value().changes_replayed, 2u);
  EXPECT_EQ(team.status().value().pending_local_changes, 2u);
  const auto report = run(team).value();
  EXPECT_EQ(report.state, "idle");
  EXPECT_EQ(report.pushed_changes, 2u);
  EXPECT_EQ(team.status().value().pending_local_changes, 0u);

  std::vector<std::string> pushed;
  for (const auto& [id, envelope] : relay_.store(std::string(kWorkspaceId)).changes) {
    const auto opened = open_change_envelope(key_, envelope).value();
    EXPECT_EQ(opened.payload.find("private"), std::string::npos) << opened.payload;
    pushed.push_back(id);
  }
  EXPECT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed.front(), team_change.change_id);
  EXPECT_EQ(testing::files_with_modes(other.root), other_before);
  EXPECT_EQ(read_file_text(aside / "notes/later.md").value_or(""), "later team text");

  fs::remove(team.root);
  fs::rename(aside, team.root);
}

}  // namespace
}  // namespace tessak
