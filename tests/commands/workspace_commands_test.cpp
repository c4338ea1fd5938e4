// tessak-label: threaded

#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/member_role.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;

// The role gate as the dispatcher runs it: after the arguments, before any body.
TEST(WorkspaceCommands, GatedCommandsAnswerTheRoleRefusals) {
  TempDir dir;
  const auto env = tessak::testing::isolated_environment(dir);
  // The role is rewritten in the app data manifest only between the two blocks, and each block
  // starts its own host process.
  const auto set_role = [&](const std::string& role) {
    tessak::testing::set_member_role(tessak::testing::app_data_manifest(dir), role);
  };

  tessak::testing::start_with_member_role(env, dir, "reader");
  {
    TesthostProcess host(env);
    // A Reader is refused before any server lookup, so no server `s1` has to exist.
    EXPECT_EQ(host.call("delete_server", R"({"id":"s1"})").error(), "workspace role Reader cannot edit inventory");
    // Member management has its own refusal wording, naming the roles that may use it.
    EXPECT_EQ(host.call("workspace_add_member", R"({"displayName":"Bo","role":"reader"})").error(),
              "only workspace owners and admins can manage members");
    // An unknown role value fails argument decoding, and that error wins over the role refusal.
    // The accepted values are lowercase only.
    EXPECT_EQ(host.call("workspace_add_member", R"({"displayName":"Bo","role":"Owner"})").error(),
              "invalid args `role` for command `workspace_add_member`: unknown variant `Owner`, expected one of "
              "`owner`, `admin`, `operator`, `reader`, `auditor`");
    EXPECT_EQ(host.finish(), 0);
  }
  set_role("operator");
  {
    TesthostProcess host(env);
    // Operator may edit but is refused audit activity.
    EXPECT_EQ(host.call("list_activity").error(), "workspace role Operator cannot read audit activity");
    EXPECT_EQ(host.finish(), 0);
  }
}

TEST(WorkspaceCommands, MembersAndKeyProtectionThroughTheHost) {
  TempDir dir;
  TesthostProcess host(tessak::testing::isolated_environment(dir));
  // The answer is the whole member list, with the owner first and the new member at index 1. The
  // display name comes back with its spaces trimmed.
  const auto added = host.call("workspace_add_member", R"({"displayName":" Bo ","email":null,"role":"operator"})");
  ASSERT_TRUE(added.ok) << added.raw;
  ASSERT_EQ(added.value.size(), 2u);
  const std::string id = added.value[1]["id"];
  EXPECT_EQ(added.value[1]["displayName"], "Bo");
  EXPECT_EQ(added.value[1]["email"], nullptr);
  // Owner can't be given when adding a member, even by the owner.
  EXPECT_EQ(host.call("workspace_add_member", R"({"displayName":"Cy","role":"owner"})").error(),
            "new members cannot be added as owner");
  EXPECT_EQ(host.call("workspace_update_member_role", R"({"memberId":"mem_x","role":"reader"})").error(),
            "not found: member mem_x");
  EXPECT_EQ(host.call("workspace_update_member_role", R"({"memberId":")" + id + R"(","role":"auditor"})").value[1]["role"],
            "auditor");
  // The built-in `local-owner` member can't be removed.
  EXPECT_EQ(host.call("workspace_remove_member", R"({"memberId":"local-owner"})").error(),
            "member was not removed; owners cannot be removed");
  // Removing the added member leaves only the owner in the returned list.
  EXPECT_EQ(host.call("workspace_remove_member", R"({"memberId":")" + id + R"("})").value.size(), 1u);
  EXPECT_EQ(host.call("workspace_info").value["currentKeyEpoch"], 2);
  EXPECT_EQ(host.call("workspace_members").value.size(), 1u);

  // "short" has five characters, below the minimum of eight.
  EXPECT_EQ(host.call("workspace_protect_keys", R"({"password":"short"})").error(),
            "protection password must be at least 8 characters");
  // Protecting and then unlocking with the same password both answer 2, the current key epoch.
  EXPECT_EQ(host.call("workspace_protect_keys", R"({"password":"long enough"})").value, 2);
  EXPECT_EQ(host.call("workspace_unlock_keys", R"({"password":"long enough"})").value, 2);
  // A wrong password surfaces as a failed decryption, not as a separate password error.
  EXPECT_EQ(host.call("workspace_unlock_keys", R"({"password":"wrong one"})").error(),
            "crypto error: decryption failed (wrong key or tampered data)");
  EXPECT_EQ(host.finish(), 0);
}

TEST(WorkspaceCommands, OnboardingThroughTheHost) {
  TempDir dir;
  TesthostProcess host(tessak::testing::isolated_environment(dir));
  // A fresh data directory asks for a first-run workspace choice.
  const auto status = host.call("workspace_onboarding_status");
  ASSERT_TRUE(status.ok) << status.raw;
  EXPECT_EQ(status.value["needsOnboarding"], true);
  EXPECT_EQ(status.value["reason"], "first_run_workspace_choice");
  // Opening a root clears the onboarding reason, and the new workspace gets the default name
  // "Workspace".
  const auto opened = host.call("workspace_onboarding_open", R"({"rootPath":")" + (dir / "team").string() + R"("})");
  ASSERT_TRUE(opened.ok) << opened.raw;
  EXPECT_EQ(opened.value["name"], "Workspace");
  EXPECT_EQ(host.call("workspace_onboarding_status").value["reason"], nullptr);
  // Continuing with the default workspace adds it as a second entry and makes it the active one.
  const auto legacy = host.call("workspace_onboarding_continue_legacy");
  ASSERT_TRUE(legacy.ok) << legacy.raw;
  EXPECT_EQ(legacy.value["id"], "local-default");
  const auto list = host.call("workspace_list");
  ASSERT_EQ(list.value.size(), 2u);
  EXPECT_EQ(list.value[1]["id"], "local-default");
  EXPECT_EQ(list.value[1]["active"], true);
  // The onboarding choice is saved to a file under the data directory.
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "Tessak" / "workspace-onboarding.json"));
  EXPECT_EQ(host.finish(), 0);
}

TEST(WorkspaceCommands, DeviceApprovalsThroughTheHost) {
  TempDir dir;
  TesthostProcess host(tessak::testing::isolated_environment(dir));
  EXPECT_EQ(host.call("workspace_device_approvals").value, nlohmann::ordered_json::array());
  // A request that lacks `deviceId` fails argument decoding before anything is stored.
  const auto bad = host.call("workspace_request_device_approval", R"({"request":{"memberId":"local-owner"}})");
  EXPECT_EQ(bad.error(),
            "invalid args `request` for command `workspace_request_device_approval`: missing field `deviceId`");
  // Approving an unknown request id is reported as not found.
  EXPECT_EQ(host.call("workspace_approve_device", R"({"requestId":"approval_none"})").error(),
            "not found: device approval approval_none");
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace tessak
