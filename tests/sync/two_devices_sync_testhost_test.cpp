// tessak-label: threaded

// Two installations, each with its own home and key store, on one workspace folder: once the
// owner's device has approved the other one, notes written on either side reach the other
// through the loopback test relay.
#include <algorithm>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/lock_holder.hpp"
#include "support/temp_dir.hpp"
#include "support/two_installations.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::TempDir;

class TwoDevicesSyncTesthost : public testing::TwoInstallationsOnOneFolder {
 protected:
  TwoDevicesSyncTesthost() : TwoInstallationsOnOneFolder("bea") {}

  // A's workspace on the shared folder with a member Bea, opened by B, whose device nobody
  // has approved yet.
  void open_unapproved_b() {
    ASSERT_TRUE(a_.call("workspace_create", ordered_json{{"name", "Team"}, {"rootPath", root_.string()}}.dump()).ok);
    const auto members = call(a_, "workspace_add_member", {{"displayName", "Bea"}, {"email", nullptr}, {"role", "operator"}});
    bea_ = members.back()["id"];
    device_b_ = call(b_, "workspace_open", {{"rootPath", root_.string()}})["deviceId"];
  }
  // The device of B approved by A for the member Bea.
  void approve_b() {
    open_unapproved_b();
    approve_opened_b();
  }
  void approve_opened_b() {
    call(a_, "workspace_approve_device", {{"requestId", request_for_b(bea_, device_b_, "Bea's laptop")}});
    ASSERT_EQ(info(b_)["currentUserMemberId"], bea_);
  }

  std::string workspace_id() { return info(a_)["id"]; }
  // Where an installation with that home keeps its sync state of the workspace.
  fs::path own_state(const TempDir& home) {
    return home / "data/Tessak/notebook-devices" / (workspace_id() + ".sync-state.json");
  }
  // The seq of the head that the relay holds for each device.
  std::vector<int> head_seqs() {
    std::vector<int> seqs;
    for (const auto& [device, head] : relay_.store(workspace_id()).heads) seqs.push_back(ordered_json::parse(head)["seq"]);
    return seqs;
  }

  // A run asked of `host` while another run of its installation holds the sync lock, answered
  // once `meanwhile` has landed and the other run has let go.
  testing::TesthostProcess::Reply sync_behind_another_run(testing::TesthostProcess& host, const TempDir& home,
                                                          const std::function<void()>& meanwhile) {
    testing::LockHolder other_run(own_state(home).replace_extension(".lock"));
    const long run = host.send("notebook_sync_run",
                               ordered_json{{"relayUrl", relay_.url()}, {"token", "secret-token"}}.dump());
    EXPECT_TRUE(other_run.wait_for_waiter(host.pid(), testing::TesthostProcess::kStuckAfter));
    meanwhile();
    other_run.let_go();
    return host.wait_reply(run);
  }
  // Removing a member rotates the workspace key.
  void rotate_key() {
    const auto members = call(a_, "workspace_add_member", {{"displayName", "Cy"}, {"email", nullptr}, {"role", "reader"}});
    call(a_, "workspace_remove_member", {{"memberId", members.back()["id"]}});
  }
  // The epoch of every envelope on the relay.
  std::vector<int> posted_epochs() {
    std::vector<int> epochs;
    for (const auto& [id, envelope] : relay_.store(workspace_id()).changes) epochs.push_back(ordered_json::parse(envelope)["epoch"]);
    return epochs;
  }

  std::string bea_;
  std::string device_b_;
};

TEST_F(TwoDevicesSyncTesthost, NotesWrittenOnEitherDeviceReachTheOther) {
  approve_b();
  const auto notes_a = notes_path(a_);
  const auto notes_b = notes_path(b_);

  call(a_, "notes_write", {{"root", notes_a}, {"path", notes_a + "/handover.md"}, {"content", "written on A"}});
  const auto pushed = sync(a_);
  EXPECT_EQ(pushed["state"], "idle") << pushed.dump();
  EXPECT_EQ(pushed["pushedChanges"], 1);
  const auto pulled = sync(b_);
  EXPECT_EQ(pulled["state"], "idle") << pulled.dump();
  EXPECT_EQ(pulled["message"], nullptr);
  EXPECT_EQ(call(b_, "notes_read", {{"root", notes_b}, {"path", notes_b + "/handover.md"}}), "written on A");

  call(b_, "notes_write", {{"root", notes_b}, {"path", notes_b + "/reply.md"}, {"content", "written on B"}});
  const auto pushed_b = sync(b_);
  EXPECT_EQ(pushed_b["state"], "idle") << pushed_b.dump();
  EXPECT_EQ(pushed_b["pushedChanges"], 1);
  const auto pulled_a = sync(a_);
  EXPECT_EQ(pulled_a["state"], "idle") << pulled_a.dump();
  EXPECT_EQ(call(a_, "notes_read", {{"root", notes_a}, {"path", notes_a + "/reply.md"}}), "written on B");

  // Each installation's changes carry its own notebook device id.
  const auto changes = call(a_, "notebook_changes", {{"limit", 10}});
  std::map<std::string, std::string> device_of;
  for (const auto& change : changes) device_of[change["path"]] = change["deviceId"];
  ASSERT_EQ(device_of.size(), 2u) << changes.dump();
  EXPECT_NE(device_of["handover.md"], device_of["reply.md"]);
  // The relay holds both changes and one signed head for each device.
  const auto store = relay_.store(call(a_, "workspace_info", {{"notesVaultPath", nullptr}})["id"]);
  EXPECT_EQ(store.changes.size(), 2u);
  EXPECT_EQ(store.heads.size(), 2u);
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// Each installation keeps its own markers and head number beside its notebook device id, so
// that what one pushed or pulled never moves the other's.
TEST_F(TwoDevicesSyncTesthost, EveryChangeOfEitherInstallationReachesTheOtherInAnyOrder) {
  approve_b();
  write(b_, "b1.md", "first on B");
  write(a_, "a2.md", "then on A");
  const auto a_first = sync(a_);
  EXPECT_EQ(a_first["pushedChanges"], 1) << a_first.dump();
  const auto b_first = sync(b_);
  EXPECT_EQ(b_first["pushedChanges"], 1) << b_first.dump();
  EXPECT_EQ(call(b_, "notebook_sync_status", {})["pendingLocalChanges"], 0);
  write(b_, "b3.md", "again on B");
  EXPECT_EQ(sync(b_)["pushedChanges"], 1);
  write(a_, "a4.md", "again on A");
  const auto a_second = sync(a_);
  EXPECT_EQ(a_second["pushedChanges"], 1) << a_second.dump();
  EXPECT_EQ(sync(b_)["pushedChanges"], 0);

  // The folder's change log and notes are shared: each sees the other's changes at once.
  for (auto* host : {&a_, &b_}) {
    EXPECT_EQ(read(*host, "b1.md"), "first on B");
    EXPECT_EQ(read(*host, "a2.md"), "then on A");
    EXPECT_EQ(read(*host, "b3.md"), "again on B");
    EXPECT_EQ(read(*host, "a4.md"), "again on A");
    EXPECT_EQ(call(*host, "notebook_sync_status", {})["pendingLocalChanges"], 0);
  }
  EXPECT_EQ(relay_.store(workspace_id()).changes.size(), 4u);
  // Two runs each that named a change of their own, and each device counts its own.
  const auto seqs = head_seqs();
  EXPECT_EQ(std::multiset<int>(seqs.begin(), seqs.end()), (std::multiset<int>{2, 3}));
  // Nothing of it in the shared folder: each keeps it in its own application-data folder.
  EXPECT_FALSE(fs::exists(root_ / ".tessak/notebook/sync/state.json"));
  EXPECT_TRUE(fs::exists(own_state(dir_a_)));
  EXPECT_TRUE(fs::exists(own_state(dir_b_)));
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// A state file in the shared folder from before is taken over by the installation that pushed
// the change its push marker names; the other one starts afresh and still pushes its own.
TEST_F(TwoDevicesSyncTesthost, ASharedStateFileIsTakenOverByTheInstallationThatKeptIt) {
  approve_b();
  write(a_, "a1.md", "on A");
  sync(a_);
  write(b_, "b1.md", "on B");
  const auto own_a = own_state(dir_a_);
  fs::create_directories(root_ / ".tessak/notebook/sync");
  fs::rename(own_a, root_ / ".tessak/notebook/sync/state.json");

  const auto b_run = sync(b_);
  EXPECT_EQ(b_run["pushedChanges"], 1) << b_run.dump();
  relay_.clear_requests();
  const auto a_run = sync(a_);
  EXPECT_EQ(a_run["pushedChanges"], 0) << a_run.dump();
  EXPECT_EQ(relay_.store(workspace_id()).changes.size(), 2u);
  EXPECT_EQ(ordered_json::parse(read_file_text(own_a).value())["headSeq"], 2);
  EXPECT_EQ(read(a_, "b1.md"), "on B");
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// Until an owner or admin approves it, a second installation on the folder may only read; it
// may still ask for approval, and afterwards it is the member it was approved for.
TEST_F(TwoDevicesSyncTesthost, AnUnapprovedInstallationOnlyReadsUntilApproved) {
  open_unapproved_b();
  const auto info = call(b_, "workspace_info", {{"notesVaultPath", nullptr}});
  EXPECT_EQ(info["currentUserRole"], "reader");
  EXPECT_EQ(info["canManageMembers"], false);
  const ordered_json server = {{"server",
                                {{"id", "srv-1"}, {"name", "web-1"}, {"environment", "staging"}, {"host", "192.0.2.7"},
                                 {"port", 22}, {"username", "ops"}, {"authType", "ssh_key"}, {"keyPath", ""},
                                 {"credentialSecretId", nullptr}, {"description", ""}, {"notes", ""},
                                 {"tags", ordered_json::array()}, {"links", ordered_json::array()},
                                 {"linkedSecretIds", ordered_json::array()}, {"groupId", nullptr},
                                 {"lastUsedAt", nullptr}, {"createdAt", "2026-01-01T00:00:00+00:00"}}}};
  const ordered_json admin = {{"displayName", "Mallory"}, {"email", nullptr}, {"role", "admin"}};
  EXPECT_EQ(b_.call("workspace_add_member", admin.dump()).error(), "only workspace owners and admins can manage members");
  EXPECT_EQ(b_.call("save_server", server.dump()).error(), "workspace role Reader cannot edit inventory");
  const auto notes = notes_path(b_);
  EXPECT_EQ(b_.call("notes_write", ordered_json{{"root", notes}, {"path", notes + "/x.md"}, {"content", "x"}}.dump()).error(),
            "workspace role Reader cannot edit the Notebook");
  EXPECT_EQ(call(a_, "workspace_members", {}).size(), 2u);

  approve_opened_b();
  const auto approved = call(b_, "workspace_info", {{"notesVaultPath", nullptr}});
  EXPECT_EQ(approved["currentUserMemberId"], bea_);
  EXPECT_EQ(approved["currentUserRole"], "operator");
  EXPECT_TRUE(b_.call("save_server", server.dump()).ok);
  EXPECT_EQ(b_.call("workspace_add_member", admin.dump()).error(), "only workspace owners and admins can manage members");
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// A key rotation that passed over B's device (its identity file was missing) leaves B with the
// older key: B pushes nothing under an epoch whose key it lacks, and still pulls.
TEST_F(TwoDevicesSyncTesthost, ADeviceLeftAtAnOlderEpochPushesNothing) {
  approve_b();
  write(a_, "before.md", "sealed under epoch 1");
  sync(a_);
  const auto identity = root_ / ".tessak/devices" / (device_b_ + ".json");
  fs::rename(identity, shared_ / "aside.json");
  const auto members = call(a_, "workspace_add_member", {{"displayName", "Cy"}, {"email", nullptr}, {"role", "reader"}});
  call(a_, "workspace_remove_member", {{"memberId", members.back()["id"]}});
  fs::rename(shared_ / "aside.json", identity);
  write(a_, "after.md", "sealed under epoch 2");
  sync(a_);
  write(b_, "mine.md", "written on B");

  relay_.clear_requests();
  const auto run = sync(b_);
  EXPECT_EQ(run["state"], "error");
  EXPECT_EQ(run["message"],
            "this device holds the workspace key of epoch 1, but the workspace is at epoch 2: an owner or admin must "
            "re-approve this device before its changes can be pushed");
  EXPECT_EQ(run["pushedChanges"], 0);
  EXPECT_EQ(relay_.request_lines(), std::vector<std::string>{"GET /v1/workspaces/" + workspace_id() + "/changes"});
  EXPECT_EQ(call(b_, "notebook_sync_status", {})["pendingLocalChanges"], 1);
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// A run that waited behind another run of its installation acts on the workspace as it is once
// it holds its locks, not as it was when it was asked for: a key rotated meanwhile seals the
// change with the new key and epoch.
TEST_F(TwoDevicesSyncTesthost, ARunThatWaitedSealsWithTheKeyRotatedMeanwhile) {
  approve_b();
  write(a_, "late.md", "written before the rotation");
  const auto run = sync_behind_another_run(a_, dir_a_, [&] { rotate_key(); });
  ASSERT_TRUE(run.ok) << run.raw;
  EXPECT_EQ(run.value["state"], "idle") << run.raw;
  EXPECT_EQ(run.value["pushedChanges"], 1);
  EXPECT_EQ(info(a_)["currentKeyEpoch"], 2);
  EXPECT_EQ(posted_epochs(), std::vector<int>{2});
  // B, which the rotation reached as well, reads it.
  EXPECT_EQ(sync(b_)["state"], "idle");
  EXPECT_EQ(read(b_, "late.md"), "written before the rotation");
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// What a rotation that passed over B's device, or a role taken from B's member, leaves B to do
// is what B's run does, though it was asked for before and waited behind another run of B's.
TEST_F(TwoDevicesSyncTesthost, ARunThatWaitedFindsTheEpochAndRoleAsTheyAreThen) {
  approve_b();
  write(b_, "mine.md", "written on B");

  const auto skipped = sync_behind_another_run(b_, dir_b_, [&] {
    const auto identity = identity_file(device_b_);
    fs::rename(identity, shared_ / "aside.json");
    rotate_key();
    fs::rename(shared_ / "aside.json", identity);
  });
  ASSERT_TRUE(skipped.ok) << skipped.raw;
  EXPECT_EQ(skipped.value["state"], "error");
  EXPECT_EQ(skipped.value["message"],
            "this device holds the workspace key of epoch 1, but the workspace is at epoch 2: an owner or admin must "
            "re-approve this device before its changes can be pushed");
  EXPECT_EQ(skipped.value["pushedChanges"], 0);
  EXPECT_TRUE(posted_epochs().empty());

  const auto refused = sync_behind_another_run(b_, dir_b_, [&] {
    call(a_, "workspace_update_member_role", {{"memberId", bea_}, {"role", "reader"}});
  });
  EXPECT_EQ(refused.error(), "workspace role Reader cannot edit the Notebook");
  EXPECT_TRUE(posted_epochs().empty());
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

}  // namespace
}  // namespace tessak
