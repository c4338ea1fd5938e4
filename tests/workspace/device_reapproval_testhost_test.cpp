// tessak-label: threaded

// Two installations, each with its own home and key store, on one workspace folder: a device
// that a key rotation passed over is approved again by the owner and pushes once more.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/two_installations.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

class DeviceReapprovalTesthost : public testing::TwoInstallationsOnOneFolder {
 protected:
  DeviceReapprovalTesthost() : TwoInstallationsOnOneFolder("bo") {}

  std::string add_member(const std::string& name, const std::string& role) {
    return call(a_, "workspace_add_member", {{"displayName", name}, {"email", nullptr}, {"role", role}}).back()["id"];
  }
  // The request of B's own device.
  std::string request_for_b(const std::string& member, const std::string& device) {
    return TwoInstallationsOnOneFolder::request_for_b(member, device, "Bo's laptop");
  }
  std::string grant_of(const std::string& member, const std::string& device) {
    return read_file_text(root_ / ".tessak/team/grants" / member / (device + ".json")).value_or("");
  }
};

// B asks for approval again after the rotation left it behind: the owner's approval keeps B's
// binding, seals the current key to it, and B's waiting change goes out under that key.
TEST_F(DeviceReapprovalTesthost, TheSameDeviceApprovedAgainPushesAtTheCurrentEpoch) {
  call(a_, "workspace_create", {{"name", "Team"}, {"rootPath", root_.string()}});
  const std::string bo = add_member("Bo", "operator");
  const std::string device_b = call(b_, "workspace_open", {{"rootPath", root_.string()}})["deviceId"];
  call(a_, "workspace_approve_device", {{"requestId", request_for_b(bo, device_b)}});
  ASSERT_EQ(info(b_)["currentUserMemberId"], bo);

  fs::remove(identity_file(device_b));
  call(a_, "workspace_remove_member", {{"memberId", add_member("Cy", "reader")}});
  ASSERT_EQ(ordered_json::parse(grant_of(bo, device_b))["epoch"], 1);
  write(b_, "from-b.md", "written on B");
  const auto refused = sync(b_);
  EXPECT_EQ(refused["state"], "error");
  EXPECT_EQ(refused["message"],
            "this device holds the workspace key of epoch 1, but the workspace is at epoch 2: an owner or admin must "
            "re-approve this device before its changes can be pushed");

  const auto approved = a_.call("workspace_approve_device", ordered_json{{"requestId", request_for_b(bo, device_b)}}.dump());
  ASSERT_TRUE(approved.ok) << approved.raw;
  EXPECT_EQ(approved.value, ordered_json::array());
  const auto members = call(a_, "workspace_members", {});
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1]["id"], bo);
  EXPECT_EQ(members[1]["deviceId"], device_b);
  EXPECT_EQ(members[1]["role"], "operator");
  EXPECT_EQ(ordered_json::parse(grant_of(bo, device_b))["epoch"], 2);
  EXPECT_TRUE(fs::exists(identity_file(device_b)));

  relay_.clear_requests();
  const auto pushed = sync(b_);
  EXPECT_EQ(pushed["state"], "idle") << pushed.dump();
  EXPECT_EQ(pushed["pushedChanges"], 1);
  EXPECT_EQ(call(b_, "notebook_sync_status", {})["pendingLocalChanges"], 0);
  const auto store = relay_.store(info(a_)["id"]);
  ASSERT_EQ(store.changes.size(), 1u);
  EXPECT_EQ(ordered_json::parse(store.changes[0].second)["epoch"], 2);

  // The owner's device opens what B sealed.
  const auto pulled = sync(a_);
  EXPECT_EQ(pulled["state"], "idle") << pulled.dump();
  EXPECT_EQ(pulled["message"], nullptr);
  EXPECT_EQ(read(a_, "from-b.md"), "written on B");
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

}  // namespace
}  // namespace tessak
