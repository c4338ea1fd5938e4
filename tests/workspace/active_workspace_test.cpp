// tessak-label: threaded

#include "workspace/active_workspace.hpp"

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/isolated_home.hpp"
#include "support/member_role.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;
using tessak::testing::set_member_role;
namespace fs = std::filesystem;

class KeptWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(current_workspace(std::nullopt)); }

  std::string role() {
    const auto kept = active.current();
    return kept ? std::string(role_json_name((*kept)->role)) : kept.error().text();
  }

  IsolatedHome home;
  fs::path manifest = home.app_data() / "tessak.workspace.json";
  KeptWorkspace active;
};

// Each edit is made in place right after the call that learned the role, the way a
// collaborator's sync tool may write: same size, same file, within one clock tick.
TEST_F(KeptWorkspaceTest, AnEditOfTheManifestIsSeenAtTheNextCall) {
  EXPECT_EQ(role(), "owner");
  EXPECT_EQ(role(), "owner");
  for (const std::string edited : {"admin", "reader", "owner", "auditor"}) {
    set_member_role(manifest, edited);
    EXPECT_EQ(role(), edited);
    EXPECT_EQ(role(), edited);
  }
}

TEST_F(KeptWorkspaceTest, ADamagedManifestIsTheOpenersErrorNotTheLastRole) {
  EXPECT_EQ(role(), "owner");
  const auto text = read_file_text(manifest).value();
  std::ofstream(manifest, std::ios::trunc) << "{";
  EXPECT_NE(role(), "owner");
  std::ofstream(manifest, std::ios::trunc) << text;
  EXPECT_EQ(role(), "owner");
}

TEST_F(KeptWorkspaceTest, FollowsTheActiveWorkspace) {
  const auto personal = current_workspace(std::nullopt).value();
  EXPECT_EQ(role(), "owner");
  const auto team = create_folder_workspace("Team", (home.dir() / "team").string()).value();
  set_member_role(team.manifest_path, "reader");
  ASSERT_TRUE(register_workspace(team));
  EXPECT_EQ(role(), "reader");
  ASSERT_TRUE(register_workspace(personal));
  EXPECT_EQ(role(), "owner");
}

TEST_F(KeptWorkspaceTest, ARemovedDeviceIsMadeAgainAtTheNextCall) {
  EXPECT_EQ(role(), "owner");
  fs::remove_all(home.app_data() / ".tessak" / "devices");
  // The new device is bound to no member, so the role still falls back to the creator's.
  EXPECT_EQ(role(), "owner");
  EXPECT_FALSE(fs::is_empty(home.app_data() / ".tessak" / "devices"));
}

TEST_F(KeptWorkspaceTest, RefreshingKeepsTheAnswer) {
  EXPECT_EQ(role(), "owner");
  ASSERT_TRUE(active.refresh());
  set_member_role(manifest, "reader");
  EXPECT_EQ(role(), "reader");
}

// While its files stay as they are, the kept opening is handed out again: the key store is not
// asked for the device key, so its loss is met only at the next opening (which makes a device).
TEST_F(KeptWorkspaceTest, UnchangedFilesHandOutTheKeptOpeningWithoutOpeningAgain) {
  const auto first = active.current().value();
  const auto devices = home.app_data() / ".tessak" / "devices";
  const auto device_files = std::distance(fs::directory_iterator(devices), fs::directory_iterator());
  fs::remove_all(home.key_store());
  const auto again = active.current().value();
  EXPECT_EQ(again, first);
  EXPECT_EQ(std::distance(fs::directory_iterator(devices), fs::directory_iterator()), device_files);

  const auto reopened = active.refresh().value();
  EXPECT_NE(reopened->context.local_device_id, first->context.local_device_id);
}

// A command keeps the view it was handed while another one changes the workspace.
TEST_F(KeptWorkspaceTest, AHeldOpeningStaysAsItWasWhenTheWorkspaceChanges) {
  const auto held = active.current().value();
  set_member_role(manifest, "auditor");
  const auto fresh = active.current().value();
  EXPECT_EQ(fresh->role, WorkspaceRole::Auditor);
  EXPECT_EQ(held->role, WorkspaceRole::Owner);
  EXPECT_EQ(held->context.manifest.team.members.front().role, WorkspaceRole::Owner);
  EXPECT_EQ(fresh->context.manifest.team.members.front().role, WorkspaceRole::Auditor);
}

// Gated commands run on the main thread and on runtime workers at once, while member commands
// open the workspace afresh.
TEST_F(KeptWorkspaceTest, ThreadsAskingWhileTheRoleChangesGetAnOpenedRole) {
  // Replaced whole, as this program writes it, so that no reader meets half a file.
  const auto owner_text = read_file_text(manifest).value();
  set_member_role(manifest, "admin");
  const auto admin_text = read_file_text(manifest).value();
  std::atomic<int> failures = 0;
  std::vector<std::thread> askers;
  for (int t = 0; t < 3; ++t) {
    askers.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        const auto kept = active.current();
        if (!kept || ((*kept)->role != WorkspaceRole::Owner && (*kept)->role != WorkspaceRole::Admin)) ++failures;
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(write_file_atomic(manifest, i % 2 ? owner_text : admin_text));
    (void)active.refresh();
  }
  for (auto& asker : askers) asker.join();
  EXPECT_EQ(failures, 0);
  set_member_role(manifest, "reader");
  EXPECT_EQ(role(), "reader");
}

}  // namespace
}  // namespace tessak
