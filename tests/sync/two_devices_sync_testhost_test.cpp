// tessak-label: threaded

// Two installations, each with its own home and key store, on one workspace folder: once the
// owner's device has approved the other one, notes written on either side reach the other
// through the loopback test relay.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"
#include "sync/test_relay.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::TempDir;
using testing::TesthostProcess;
using testing::TestRelay;

class TwoDevicesSyncTesthost : public ::testing::Test {
 protected:
  ordered_json call(TesthostProcess& host, const std::string& command, const ordered_json& args) {
    const auto reply = host.call(command, args.dump());
    EXPECT_TRUE(reply.ok) << command << ": " << reply.raw;
    return reply.value;
  }
  ordered_json sync(TesthostProcess& host) {
    return call(host, "notebook_sync_run", {{"relayUrl", relay_.url()}, {"token", "secret-token"}});
  }
  std::string notes_path(TesthostProcess& host) {
    return call(host, "workspace_info", {{"notesVaultPath", nullptr}})["notesPath"];
  }
  // The device of B approved by A for a new member.
  void approve_b() {
    ASSERT_TRUE(a_.call("workspace_create", ordered_json{{"name", "Team"}, {"rootPath", root_.string()}}.dump()).ok);
    const auto members = call(a_, "workspace_add_member", {{"displayName", "Bea"}, {"email", nullptr}, {"role", "operator"}});
    const std::string bea = members.back()["id"];
    const auto opened = call(b_, "workspace_open", {{"rootPath", root_.string()}});
    const std::string device_b = opened["deviceId"];
    const auto identity = ordered_json::parse(read_file_text(root_ / ".tessak/devices" / (device_b + ".json")).value());
    const ordered_json request = {{"memberId", bea},
                                  {"deviceId", device_b},
                                  {"deviceName", "Bea's laptop"},
                                  {"signingPublicKey", identity["signingPublicKey"]},
                                  {"encryptionPublicKey", identity["encryptionPublicKey"]},
                                  {"requestedRole", "operator"},
                                  {"inviteSource", "chat"}};
    const std::string request_id = call(b_, "workspace_request_device_approval", {{"request", request}})["id"];
    call(a_, "workspace_approve_device", {{"requestId", request_id}});
    ASSERT_EQ(call(b_, "workspace_info", {{"notesVaultPath", nullptr}})["currentUserMemberId"], bea);
  }

  TempDir dir_a_;
  TempDir dir_b_;
  TempDir shared_;
  fs::path root_ = shared_ / "team";
  TestRelay relay_;
  TesthostProcess a_{testing::isolated_environment(dir_a_, "ann", "laptop-a")};
  TesthostProcess b_{testing::isolated_environment(dir_b_, "bea", "laptop-b")};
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

}  // namespace
}  // namespace tessak
