/*
 * Tests how a workspace handles requests to approve a new device: filing a request for an existing
 * member's device, listing pending requests, approving and rejecting them. SetUp opens the current
 * workspace in an isolated home and adds Bo as a reader, so every request names Bo. Requests are
 * built from fixed keys, so the same seed always gives the same device id and fingerprint. Tests
 * rewrite the stored JSON records directly, then check that listing, approval and rejection read
 * the altered files, and that approval writes the manifest binding, a key grant and the device
 * identity file.
 */
#include "workspace/device_approvals.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/encoding/base64.hpp"
#include "common/files.hpp"
#include "common/json/parse.hpp"
#include "support/isolated_home.hpp"
#include "workspace/active_workspace.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/local_device.hpp"
#include "workspace/members.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;

class DeviceApprovals : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp must make a current workspace available, because workspace() reads the value of the
    // kept opening without checking it.
    ASSERT_TRUE(current_workspace(std::nullopt));
    // workspace_add_member answers the whole member list, and back() is the one just added. The
    // owner stays first, which is why later tests read Bo at members[1].
    member = workspace_add_member(workspace(), "Bo", std::nullopt, WorkspaceRole::Reader).value().back().id;
  }

  // The active workspace as the dispatcher hands it to a command's body: the kept opening,
  // opened again only when its files changed since.
  WorkspaceContext workspace() { return active.current().value()->context; }

  // The seed fills the 32-byte signing seed, and seed + 1 fills the encryption key. Seed 7 is the
  // default; 9 or 11 give a different device for the same member. The name and source carry spaces
  // at both ends so that the stored trimming is visible, and the role asked for is Admin while Bo
  // is only a reader.
  NewDeviceApprovalRequest new_request(std::uint8_t seed = 7) {
    const DeviceKeys keys{Ed25519SigningKey::from_seed(SecretBytes(std::vector<std::uint8_t>(32, seed))).value(),
                          X25519SecretKey::from_bytes(std::vector<std::uint8_t>(32, static_cast<std::uint8_t>(seed + 1)))
                              .value()};
    const auto identity = new_device_identity(keys, "laptop", "t").value();
    return {member, identity.device_id, "  Bo's laptop  ", identity.signing_public_key, identity.encryption_public_key,
            WorkspaceRole::Admin, " invite link "};
  }
  // Success becomes "ok", so each expectation compares one string whatever the outcome.
  std::string error_of(const auto& result) { return result ? "ok" : result.error().text(); }
  // Each request is stored as <id>.json in the approvals directory under root.
  std::filesystem::path file_of(const std::string& id) { return device_approvals_dir(root) / (id + ".json"); }
  // Converting to ordered JSON keeps the record's field order, so the rewritten file differs only
  // in what `change` touches. The file is truncated before the pretty text is written.
  void edit(const std::string& id, const std::function<void(json::Json&)>& change) {
    auto record = json::to_ordered_json(json::parse(read_file_text(file_of(id)).value()).value());
    change(record);
    std::ofstream(file_of(id), std::ios::trunc) << json::to_pretty(record);
  }

  // Members initialise in declaration order, so home must come before root, which is taken from
  // it.
  IsolatedHome home;
  std::filesystem::path root = home.app_data();
  RootFolder folder() const { return workspace_folder_named(root).value(); }
  KeptWorkspace active;
  std::string member;
};

TEST_F(DeviceApprovals, RequestsAreCheckedAndStoredTrimmed) {
  EXPECT_TRUE(list_device_approvals(workspace()).value().empty());
  auto request = new_request();
  auto owner = request;
  owner.requested_role = WorkspaceRole::Owner;
  // A request for the Owner role is refused outright, before the member or the keys are looked at.
  EXPECT_EQ(error_of(request_device_approval(workspace(), owner)), "owner role cannot be requested by a new device");
  auto stranger = request;
  stranger.member_id = "mem_none";
  EXPECT_EQ(error_of(request_device_approval(workspace(), stranger)), "not found: member mem_none");
  auto blank = request;
  blank.device_name = "   ";
  // Three spaces trim to an empty name, which falls below the 1-character minimum.
  EXPECT_EQ(error_of(request_device_approval(workspace(), blank)), "device name must be 1-120 characters");
  auto long_name = request;
  long_name.device_name = std::string(121, 'x');
  EXPECT_EQ(error_of(request_device_approval(workspace(), long_name)), "device name must be 1-120 characters");
  auto no_source = request;
  no_source.invite_source = "";
  EXPECT_EQ(error_of(request_device_approval(workspace(), no_source)), "invite source must be 1-200 characters");
  auto wrong_id = request;
  // The device id must be the one derived from the signing public key, so a made-up id fails as a
  // crypto error.
  wrong_id.device_id = "dev_0000000000000000";
  EXPECT_EQ(error_of(request_device_approval(workspace(), wrong_id)),
            "crypto error: device id does not match its signing public key");

  auto exact = request;
  // After trimming, the name is exactly 120 characters. It is accepted, so the limit counts the
  // trimmed length and includes 120.
  exact.device_name = " " + std::string(120, 'n') + " ";
  ASSERT_TRUE(request_device_approval(workspace(), exact));
  auto made = request_device_approval(workspace(), request);
  ASSERT_TRUE(made) << made.error().text();
  EXPECT_TRUE(made->id.starts_with("approval_"));
  EXPECT_EQ(made->device_name, "Bo's laptop");
  EXPECT_EQ(made->invite_source, "invite link");
  EXPECT_EQ(made->status, "pending");
  EXPECT_EQ(made->fingerprint, device_fingerprint(request.signing_public_key).value());
  EXPECT_TRUE(std::filesystem::exists(file_of(made->id)));
  // Only `exact` and `request` were stored; none of the refused requests left a file behind.
  EXPECT_EQ(list_device_approvals(workspace()).value().size(), 2u);
}

TEST_F(DeviceApprovals, PendingRequestsAreListedOldestFirst) {
  std::vector<std::string> ids;
  // The three requests are filed in order, then their requestedAt values are rewritten out of
  // order. Sorting by that time gives ids[1] (10:00), ids[2] (10:01), ids[0] (10:02).
  for (const char* at : {"2026-01-01T10:02:00+00:00", "2026-01-01T10:00:00+00:00", "2026-01-01T10:01:00+00:00"}) {
    const auto id = request_device_approval(workspace(), new_request()).value().id;
    edit(id, [&](json::Json& r) { r["requestedAt"] = at; });
    ids.push_back(id);
  }
  const auto listed = list_device_approvals(workspace()).value();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].id, ids[1]);
  EXPECT_EQ(listed[1].id, ids[2]);
  EXPECT_EQ(listed[2].id, ids[0]);
  // A rejected request drops out of the list, leaving two.
  ASSERT_TRUE(reject_device(workspace(), ids[0]));
  EXPECT_EQ(list_device_approvals(workspace()).value().size(), 2u);
  // One file in the directory that does not parse makes the whole listing fail rather than
  // skipping it.
  std::ofstream(device_approvals_dir(root) / "broken.json") << "{";
  EXPECT_FALSE(list_device_approvals(workspace()));
}

TEST_F(DeviceApprovals, ApprovalBindsTheDeviceAndGrantsTheCurrentKey) {
  const auto request = new_request();
  const auto id = request_device_approval(workspace(), request).value().id;
  // approve_device answers a collection, which is empty for this first approval.
  auto pending = approve_device(workspace(), id);
  ASSERT_TRUE(pending) << pending.error().text();
  EXPECT_TRUE(pending->empty());
  const auto manifest = load_manifest(root).value().value();
  const auto& bound = manifest.team.members[1];
  // The bound role comes from the request (Admin), not from Bo's earlier Reader role.
  EXPECT_EQ(bound.role, WorkspaceRole::Admin);
  EXPECT_EQ(bound.device_id, request.device_id);
  EXPECT_EQ(bound.signing_public_key, request.signing_public_key);
  EXPECT_EQ(bound.status, "active");
  EXPECT_TRUE(std::filesystem::exists(key_grant_path(root, member, request.device_id).value()));
  EXPECT_TRUE(read_device_identity(folder(), request.device_id).value().has_value());
  EXPECT_EQ(load_device_approval(folder(), id).value().status, "approved");
  // The record is now "approved", so approving it a second time is refused.
  EXPECT_EQ(error_of(approve_device(workspace(), id)), "device request is not pending");

  // Seed 9 gives another device for the same member, which is refused while Bo's first device is
  // still bound.
  const auto second = request_device_approval(workspace(), new_request(9)).value().id;
  EXPECT_EQ(error_of(approve_device(workspace(), second)),
            "member already has a bound device; revoke it before approving another");
}

// A rotation passes over a bound device whose identity file is missing; approving that same
// device again grants it the current epoch and leaves it bound, while another device of the
// member is still refused.
TEST_F(DeviceApprovals, TheBoundDeviceApprovedAgainGetsTheCurrentEpoch) {
  const auto request = new_request();
  ASSERT_TRUE(approve_device(workspace(), request_device_approval(workspace(), request).value().id));
  const auto identity_file = device_identity_path(root, request.device_id).value();
  const auto identity_text = read_file_text(identity_file).value();
  // Without its identity file, the device is passed over by the rotation that the removal of Cy
  // triggers, so its grant stays at epoch 1.
  std::filesystem::remove(identity_file);
  const auto passing = workspace_add_member(workspace(), "Cy", std::nullopt, WorkspaceRole::Reader).value().back().id;
  ASSERT_TRUE(workspace_remove_member(workspace(), passing));
  const auto grant_epoch = [&] {
    return nlohmann::json::parse(read_file_text(key_grant_path(root, member, request.device_id).value()).value())["epoch"]
        .get<int>();
  };
  ASSERT_EQ(grant_epoch(), 1);
  // The device's own installation puts its identity back at its next opening; a bound device is
  // approved again only against the identity on record.
  std::ofstream(identity_file) << identity_text;

  auto again = request;
  // A different role is asked for, to show that approving again also updates the bound role.
  again.requested_role = WorkspaceRole::Operator;
  const auto id = request_device_approval(workspace(), again).value().id;
  const auto pending = approve_device(workspace(), id);
  ASSERT_TRUE(pending) << pending.error().text();
  EXPECT_TRUE(pending->empty());
  EXPECT_EQ(grant_epoch(), 2);
  EXPECT_EQ(load_device_approval(folder(), id).value().status, "approved");
  EXPECT_TRUE(read_device_identity(folder(), request.device_id).value().has_value());
  const auto manifest = load_manifest(root).value().value();
  // Cy was removed again, so only the owner and Bo remain.
  ASSERT_EQ(manifest.team.members.size(), 2u);
  const auto& bound = manifest.team.members[1];
  EXPECT_EQ(bound.device_id, request.device_id);
  EXPECT_EQ(bound.signing_public_key, request.signing_public_key);
  EXPECT_EQ(bound.role, WorkspaceRole::Operator);

  const auto other = request_device_approval(workspace(), new_request(9)).value().id;
  EXPECT_EQ(error_of(approve_device(workspace(), other)),
            "member already has a bound device; revoke it before approving another");
  // The refused approval of another device left the bound device's grant at epoch 2.
  EXPECT_EQ(grant_epoch(), 2);
}

TEST_F(DeviceApprovals, AlteredRequestsAreRefused) {
  const auto changed_format = request_device_approval(workspace(), new_request()).value().id;
  // Once the format field is changed, the record no longer counts as pending for approval, yet
  // rejecting it still succeeds.
  edit(changed_format, [](json::Json& r) { r["format"] = "x"; });
  EXPECT_EQ(error_of(approve_device(workspace(), changed_format)), "device request is not pending");
  EXPECT_TRUE(reject_device(workspace(), changed_format));

  const auto changed_key = request_device_approval(workspace(), new_request()).value().id;
  // Swapping only the signing key breaks the rule that the device id is derived from that key.
  edit(changed_key, [&](json::Json& r) { r["signingPublicKey"] = new_request(11).signing_public_key; });
  EXPECT_EQ(error_of(approve_device(workspace(), changed_key)),
            "crypto error: device id does not match its signing public key");
  // With the device id now matching the swapped key, the id check passes. The approval then fails
  // against the fingerprint recorded when the request was filed.
  edit(changed_key, [&](json::Json& r) {
    const auto other = new_request(11);
    r["deviceId"] = other.device_id;
  });
  EXPECT_EQ(error_of(approve_device(workspace(), changed_key)),
            "crypto error: device fingerprint changed since the request");

  const auto for_owner = request_device_approval(workspace(), new_request()).value().id;
  // A record rewritten to name the local owner cannot take over the owner's device binding.
  edit(for_owner, [](json::Json& r) { r["memberId"] = "local-owner"; });
  EXPECT_EQ(error_of(approve_device(workspace(), for_owner)), "the owner device cannot be replaced through approval");

  // A path-like id is reported as a missing approval rather than being resolved outside the
  // directory.
  EXPECT_EQ(error_of(approve_device(workspace(), "../../x")), "not found: device approval ../../x");
  EXPECT_EQ(error_of(reject_device(workspace(), "approval_none")), "not found: device approval approval_none");
}

}  // namespace
}  // namespace tessak
