// tessak-label: threaded

// Two installations, each with its own home and key store, on one workspace folder: a device
// that a key rotation passed over is approved again by the owner and pushes once more.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "common/crypto/x25519.hpp"
#include "common/encoding/base64.hpp"
#include "common/files.hpp"
#include "support/two_installations.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::TesthostProcess;

class DeviceReapprovalTesthost : public testing::TwoInstallationsOnOneFolder {
 protected:
  DeviceReapprovalTesthost() : TwoInstallationsOnOneFolder("bo") {}

  // The request of B's own device.
  std::string request_for_b(const std::string& member, const std::string& device, const std::string& role = "operator") {
    return TwoInstallationsOnOneFolder::request_for_b(member, device, "Bo's laptop", role);
  }
  // A request for the member, filed by A, for a device with the given keys (base64).
  std::string request_for(const std::string& member, const std::string& device, const std::string& signing,
                          const std::string& encryption) {
    const ordered_json request = {{"memberId", member},       {"deviceId", device},
                                  {"deviceName", "laptop"},   {"signingPublicKey", signing},
                                  {"encryptionPublicKey", encryption}, {"requestedRole", "operator"},
                                  {"inviteSource", "chat"}};
    return call(a_, "workspace_request_device_approval", {{"request", request}})["id"];
  }
  std::string pending_ids(TesthostProcess& host) {
    std::string ids;
    for (const auto& request : call(host, "workspace_device_approvals", {})) ids += request["id"].get<std::string>() + " ";
    return ids;
  }
  // Every file of the workspace's .tessak folder and the manifest, with its bytes.
  std::map<std::string, std::string> shared_files() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / ".tessak")) {
      if (entry.is_regular_file()) files[entry.path().string()] = read_file_text(entry.path()).value();
    }
    files["manifest"] = read_file_text(root_ / "tessak.workspace.json").value();
    return files;
  }
  // B, approved as `member` with `role`; answers B's device id.
  std::string approve_b(const std::string& member, const std::string& role) {
    const std::string device_b = call(b_, "workspace_open", {{"rootPath", root_.string()}})["deviceId"];
    call(a_, "workspace_approve_device", {{"requestId", request_for_b(member, device_b, role)}});
    return device_b;
  }
  // A rotation that passes B's device over: its identity file is missing while A removes a member.
  void rotate_past(const std::string& device) {
    fs::remove(identity_file(device));
    call(a_, "workspace_remove_member", {{"memberId", add_member("Cy", "reader")}});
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

// An admin's device that a rotation passed over holds the key of the epoch before: it neither
// seals that key to a new device under the current epoch nor wraps it with a password, and
// writes nothing, until the owner has approved it again.
TEST_F(DeviceReapprovalTesthost, ADeviceARotationPassedOverNeitherApprovesNorProtectsTheKey) {
  call(a_, "workspace_create", {{"name", "Team"}, {"rootPath", root_.string()}});
  const std::string bo = add_member("Bo", "admin");
  const std::string device_b = approve_b(bo, "admin");
  const auto password = ordered_json{{"password", "correct horse"}}.dump();
  ASSERT_EQ(b_.call("workspace_protect_keys", password).value, 1);
  rotate_past(device_b);
  const auto dee_device = new_identity();
  const std::string dee = add_member("Dee", "reader");
  const std::string dee_request =
      request_for(dee, dee_device.device_id, dee_device.signing_public_key, dee_device.encryption_public_key);
  ASSERT_EQ(info(b_)["currentKeyEpoch"], 2);  // B has seen the rotation (and put its identity back)
  const auto before = shared_files();

  const std::string stale = "this device holds the workspace key of epoch 1, but the workspace is at epoch 2: an "
                            "owner or admin must re-approve this device before it can ";
  EXPECT_EQ(b_.call("workspace_approve_device", ordered_json{{"requestId", dee_request}}.dump()).error(),
            stale + "approve devices");
  EXPECT_EQ(b_.call("workspace_protect_keys", password).error(), stale + "protect the workspace key");
  EXPECT_EQ(shared_files(), before);
  EXPECT_EQ(pending_ids(a_), dee_request + " ");

  // Approved again, B holds the current key and does both.
  call(a_, "workspace_approve_device", {{"requestId", request_for_b(bo, device_b, "admin")}});
  EXPECT_EQ(call(b_, "workspace_approve_device", {{"requestId", dee_request}}), ordered_json::array());
  EXPECT_EQ(ordered_json::parse(grant_of(dee, dee_device.device_id))["epoch"], 2);
  EXPECT_EQ(b_.call("workspace_protect_keys", password).value, 2);
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

// A request that carries the bound device's id and signing key with another encryption key is
// not that device: its approval is refused and the device's identity on record stays as it is,
// while the very device is still approved again.
TEST_F(DeviceReapprovalTesthost, ARequestWithTheBoundDevicesIdButAnotherEncryptionKeyIsRefused) {
  call(a_, "workspace_create", {{"name", "Team"}, {"rootPath", root_.string()}});
  const std::string bo = add_member("Bo", "operator");
  const std::string device_b = approve_b(bo, "operator");
  rotate_past(device_b);
  ASSERT_EQ(info(b_)["currentKeyEpoch"], 2);
  const auto identity = ordered_json::parse(read_file_text(identity_file(device_b)).value());
  const std::string planted = encode_base64(x25519_public_key(X25519SecretKey::os_random()).value());
  const std::string impostor = request_for(bo, device_b, identity["signingPublicKey"], planted);
  const auto before = shared_files();

  EXPECT_EQ(a_.call("workspace_approve_device", ordered_json{{"requestId", impostor}}.dump()).error(),
            "member already has a bound device; revoke it before approving another");
  EXPECT_EQ(shared_files(), before);

  const std::string identity_text = read_file_text(identity_file(device_b)).value();
  call(a_, "workspace_approve_device", {{"requestId", request_for_b(bo, device_b)}});
  EXPECT_EQ(read_file_text(identity_file(device_b)).value(), identity_text);
  EXPECT_EQ(ordered_json::parse(grant_of(bo, device_b))["epoch"], 2);
  EXPECT_EQ(a_.finish(), 0);
  EXPECT_EQ(b_.finish(), 0);
}

}  // namespace
}  // namespace tessak
