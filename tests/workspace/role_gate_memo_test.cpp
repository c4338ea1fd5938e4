// tessak-label: threaded

#include "workspace/role_gate_memo.hpp"

#include <atomic>
#include <fstream>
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

class RoleGateMemoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(current_workspace(std::nullopt)); }

  std::string role() {
    const auto learned = memo.local_role();
    return learned ? std::string(role_json_name(*learned)) : learned.error().text();
  }

  IsolatedHome home;
  fs::path manifest = home.app_data() / "tessak.workspace.json";
  RoleGateMemo memo;
};

// Each edit is made in place right after the call that learned the role, the way a
// collaborator's sync tool may write: same size, same file, within one clock tick.
TEST_F(RoleGateMemoTest, AnEditOfTheManifestIsSeenAtTheNextCall) {
  EXPECT_EQ(role(), "owner");
  EXPECT_EQ(role(), "owner");
  for (const std::string edited : {"admin", "reader", "owner", "auditor"}) {
    set_member_role(manifest, edited);
    EXPECT_EQ(role(), edited);
    EXPECT_EQ(role(), edited);
  }
}

TEST_F(RoleGateMemoTest, ADamagedManifestIsTheOpenersErrorNotTheLastRole) {
  EXPECT_EQ(role(), "owner");
  const auto text = read_file_text(manifest).value();
  std::ofstream(manifest, std::ios::trunc) << "{";
  EXPECT_NE(role(), "owner");
  std::ofstream(manifest, std::ios::trunc) << text;
  EXPECT_EQ(role(), "owner");
}

TEST_F(RoleGateMemoTest, FollowsTheActiveWorkspace) {
  const auto personal = current_workspace(std::nullopt).value();
  EXPECT_EQ(role(), "owner");
  const auto team = create_folder_workspace("Team", (home.dir() / "team").string()).value();
  set_member_role(team.manifest_path, "reader");
  ASSERT_TRUE(register_workspace(team));
  EXPECT_EQ(role(), "reader");
  ASSERT_TRUE(register_workspace(personal));
  EXPECT_EQ(role(), "owner");
}

TEST_F(RoleGateMemoTest, ARemovedDeviceIsMadeAgainAtTheNextCall) {
  EXPECT_EQ(role(), "owner");
  fs::remove_all(home.app_data() / ".tessak" / "devices");
  // The new device is bound to no member, so the role still falls back to the creator's.
  EXPECT_EQ(role(), "owner");
  EXPECT_FALSE(fs::is_empty(home.app_data() / ".tessak" / "devices"));
}

TEST_F(RoleGateMemoTest, ForgettingKeepsTheAnswer) {
  EXPECT_EQ(role(), "owner");
  memo.forget();
  set_member_role(manifest, "reader");
  EXPECT_EQ(role(), "reader");
}

// Gated commands run on the main thread and on runtime workers at once, while member commands
// drop what the gate learned.
TEST_F(RoleGateMemoTest, ThreadsAskingWhileTheRoleChangesGetAnOpenedRole) {
  // Replaced whole, as this program writes it, so that no reader meets half a file.
  const auto owner_text = read_file_text(manifest).value();
  set_member_role(manifest, "admin");
  const auto admin_text = read_file_text(manifest).value();
  std::atomic<int> failures = 0;
  std::vector<std::thread> askers;
  for (int t = 0; t < 3; ++t) {
    askers.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        const auto learned = memo.local_role();
        if (!learned || (*learned != WorkspaceRole::Owner && *learned != WorkspaceRole::Admin)) ++failures;
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(write_file_atomic(manifest, i % 2 ? owner_text : admin_text));
    memo.forget();
  }
  for (auto& asker : askers) asker.join();
  EXPECT_EQ(failures, 0);
  set_member_role(manifest, "reader");
  EXPECT_EQ(role(), "reader");
}

}  // namespace
}  // namespace tessak
