/*
 * Tests member management on the active workspace: adding members, changing roles and removing
 * members with the workspace_* calls, and the refusal each one gives. Removal is the involved
 * path. It deletes the member's grant folder, moves the workspace key to a new epoch and grants
 * that key to each remaining member's bound device, and a failure partway leaves the files as they
 * were. SetUp opens the workspace under the app-data folder, and the tests edit its manifest
 * directly through manifest() and save() to set up roles, devices and epochs that the commands
 * alone would not produce.
 */
#include "workspace/members.hpp"

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/isolated_home.hpp"
#include "workspace/active_workspace.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/local_device.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;

class Members : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(current_workspace(std::nullopt)); }

  // The active workspace as the dispatcher hands it to a command's body: the kept opening,
  // opened again only when its files changed since.
  WorkspaceContext workspace() { return active.current().value()->context; }

  // Reads the same manifest the workspace calls update, since root is the folder the active
  // workspace was opened in.
  WorkspaceManifest manifest() { return load_manifest(root).value().value(); }
  void save(const WorkspaceManifest& m) { ASSERT_TRUE(write_manifest(root, m)); }
  std::string error_of(const Result<std::vector<WorkspaceMember>>& result) {
    return result ? "ok" : result.error().text();
  }
  // New members are appended, so the last entry returned is the one just added.
  std::string add(const std::string& name, WorkspaceRole role = WorkspaceRole::Operator) {
    return workspace_add_member(workspace(), name, std::nullopt, role).value().back().id;
  }

  IsolatedHome home;
  std::filesystem::path root = home.app_data();
  RootFolder folder() const { return workspace_folder_named(root).value(); }
  KeptWorkspace active;
};

TEST_F(Members, AddTrimsAndRefusesOwnersAndBlankNames) {
  // The name is trimmed, and a blank email becomes no email.
  auto members = workspace_add_member(workspace(), "  Bo Li  ", std::string("   "), WorkspaceRole::Reader);
  ASSERT_TRUE(members) << members.error().text();
  ASSERT_EQ(members->size(), 2u);
  const auto& added = members->back();
  EXPECT_EQ(added.display_name, "Bo Li");
  EXPECT_FALSE(added.email);
  // "mem_" plus 32 characters makes 36.
  EXPECT_EQ(added.id.size(), 36u);
  EXPECT_TRUE(added.id.starts_with("mem_"));
  EXPECT_EQ(added.status, "active");
  EXPECT_FALSE(added.device_id);
  EXPECT_EQ(manifest().team.members.size(), 2u);

  // The owner check comes before the name check: a blank name with the owner role reports the
  // owner error.
  EXPECT_EQ(error_of(workspace_add_member(workspace(), "  ", std::nullopt, WorkspaceRole::Owner)),
            "new members cannot be added as owner");
  EXPECT_EQ(error_of(workspace_add_member(workspace(), " \t ", std::nullopt, WorkspaceRole::Admin)),
            "member name cannot be empty");
  const auto with_email = workspace_add_member(workspace(), "Cy", std::string(" cy@example.com "), WorkspaceRole::Admin);
  EXPECT_EQ(with_email.value().back().email, "cy@example.com");
  const auto listed = json::write(workspace_members(workspace()).value());
  EXPECT_EQ(listed.size(), 3u);
  // An absent email is written as JSON null.
  EXPECT_EQ(listed[1]["email"], nullptr);
}

TEST_F(Members, RoleChangesKeepOwnersFixed) {
  const auto id = add("Bo");
  EXPECT_EQ(workspace_update_member_role(workspace(), id, WorkspaceRole::Auditor).value()[1].role,
            WorkspaceRole::Auditor);
  EXPECT_EQ(error_of(workspace_update_member_role(workspace(), id, WorkspaceRole::Owner)),
            "owner role cannot be assigned here");
  // An unknown id is reported with that id in the text.
  EXPECT_EQ(error_of(workspace_update_member_role(workspace(), "mem_none", WorkspaceRole::Reader)),
            "not found: member mem_none");
  EXPECT_EQ(error_of(workspace_update_member_role(workspace(), "local-owner", WorkspaceRole::Admin)),
            "workspace owner role cannot be changed");
}

TEST_F(Members, OnlyOwnersAndAdminsManageMembers) {
  auto m = manifest();
  // Whether a caller may manage members depends on the local member's role. Demoted to reader, it
  // may still list members but not add them.
  m.team.members[0].role = WorkspaceRole::Reader;
  save(m);
  EXPECT_EQ(error_of(workspace_add_member(workspace(), "Bo", std::nullopt, WorkspaceRole::Reader)),
            "only workspace owners and admins can manage members");
  EXPECT_TRUE(workspace_members(workspace()));
  // Updating the local member is refused even when it is not an owner.
  m.team.members[0].role = WorkspaceRole::Admin;
  save(m);
  EXPECT_EQ(error_of(workspace_update_member_role(workspace(), "local-owner", WorkspaceRole::Reader)),
            "workspace owner role cannot be changed");
}

TEST_F(Members, RemovalRotatesTheKeyToTheRemainingBoundDevices) {
  const auto stays = add("Stays");
  const auto goes = add("Goes");
  // A second device, bound to the member who stays.
  const DeviceKeys other{Ed25519SigningKey::from_seed(SecretBytes(std::vector<std::uint8_t>(32, 3))).value(),
                         X25519SecretKey::from_bytes(std::vector<std::uint8_t>(32, 4)).value()};
  const auto other_identity = new_device_identity(other, "laptop", "t").value();
  ASSERT_TRUE(import_device_identity(folder(), other_identity));
  auto m = manifest();
  m.team.members[1].device_id = other_identity.device_id;
  // Starting from epoch 3 while the list holds one entry shows that the new epoch follows the
  // current one (3 + 1 = 4), not the number of entries.
  m.crypto.current_epoch = 3;
  save(m);
  const auto old_key = load_workspace_key(folder(), "local-owner").value();
  // A grant folder for the leaving member, which removal must delete.
  std::filesystem::create_directories(root / ".tessak/team/grants" / goes);

  auto after = workspace_remove_member(workspace(), goes);
  ASSERT_TRUE(after) << after.error().text();
  EXPECT_EQ(after->size(), 2u);
  const auto rotated = manifest();
  EXPECT_EQ(rotated.crypto.current_epoch, 4u);
  ASSERT_EQ(rotated.crypto.epochs.size(), 2u);
  EXPECT_EQ(rotated.crypto.epochs[1].epoch, 4u);
  EXPECT_EQ(rotated.crypto.epochs[1].reason, "member_removed");
  EXPECT_FALSE(std::filesystem::exists(root / ".tessak/team/grants" / goes));
  // The remaining member's bound device receives a grant for the new key.
  EXPECT_TRUE(std::filesystem::exists(root / ".tessak/team/grants" / stays / (other_identity.device_id + ".json")));
  const auto new_key = load_workspace_key(folder(), "local-owner");
  ASSERT_TRUE(new_key) << new_key.error().text();
  // The local owner can load the new key, and it differs from the old one.
  EXPECT_FALSE(*new_key == old_key);
}

TEST_F(Members, ARemovalThatCannotGrantEveryRemainingDeviceChangesNothing) {
  const auto goes = add("Goes");
  const DeviceKeys other{Ed25519SigningKey::from_seed(SecretBytes(std::vector<std::uint8_t>(32, 3))).value(),
                         X25519SecretKey::from_bytes(std::vector<std::uint8_t>(32, 4)).value()};
  const auto other_identity = new_device_identity(other, "laptop", "t").value();
  ASSERT_TRUE(import_device_identity(folder(), other_identity));
  // A remaining member whose id cannot name a grant folder, listed after the owner.
  auto m = manifest();
  m.team.members.push_back(
      {"mem_\"odd\"", "Odd", {}, WorkspaceRole::Reader, "active", "t", other_identity.device_id, {}});
  save(m);
  std::filesystem::create_directories(root / ".tessak/team/grants" / goes);
  // The same root returns the existing device, which yields the owner's grant path.
  const auto owner_grant = key_grant_path(root, "local-owner", load_or_create_device(root, "box", "t")->identity.device_id);
  const auto grant_before = read_file_text(owner_grant.value()).value();
  const auto manifest_before = read_file_text(manifest_path(root)).value();

  EXPECT_EQ(error_of(workspace_remove_member(workspace(), goes)), "invalid member id");
  // After the refusal, the owner's grant, the manifest and the leaving member's folder are all
  // unchanged, and the old key still loads.
  EXPECT_EQ(read_file_text(owner_grant.value()).value(), grant_before);
  EXPECT_EQ(read_file_text(manifest_path(root)).value(), manifest_before);
  EXPECT_TRUE(std::filesystem::exists(root / ".tessak/team/grants" / goes));
  EXPECT_TRUE(load_workspace_key(folder(), "local-owner"));
}

TEST_F(Members, RemovalRefusalsAndSharedIds) {
  // The owner and an unknown id get the same refusal text.
  EXPECT_EQ(error_of(workspace_remove_member(workspace(), "local-owner")),
            "member was not removed; owners cannot be removed");
  EXPECT_EQ(error_of(workspace_remove_member(workspace(), "mem_none")),
            "member was not removed; owners cannot be removed");
  auto m = manifest();
  // Two members share one id, and a single removal drops both, leaving only the owner.
  for (int i = 0; i < 2; ++i) m.team.members.push_back({"mem_twin", "Twin", {}, WorkspaceRole::Reader, "active", "t", {}, {}});
  // Epochs exist (so the opening adds none) but none is current.
  m.crypto.current_epoch.reset();
  save(m);
  auto after = workspace_remove_member(workspace(), "mem_twin");
  ASSERT_TRUE(after) << after.error().text();
  EXPECT_EQ(after->size(), 1u);
  // With no current epoch, the rotation sets the current epoch to 1.
  EXPECT_EQ(manifest().crypto.current_epoch, 1u);
}

TEST_F(Members, APathLikeMemberIdDeletesNothingOutsideTheGrants) {
  std::filesystem::create_directories(root / ".tessak" / "victim");
  auto m = manifest();
  // This id points outside the grants folder, and the folder it names survives the removal.
  m.team.members.push_back({"../victim", "Odd", {}, WorkspaceRole::Reader, "active", "t", {}, {}});
  save(m);
  ASSERT_TRUE(workspace_remove_member(workspace(), "../victim"));
  EXPECT_TRUE(std::filesystem::exists(root / ".tessak" / "victim"));
}

}  // namespace
}  // namespace tessak
