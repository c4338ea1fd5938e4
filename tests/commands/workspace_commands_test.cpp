#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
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
  const auto manifest_path = dir / "data" / "Tessak" / "tessak.workspace.json";
  {
    TesthostProcess host(env);
    ASSERT_TRUE(host.call("workspace_info").ok);
    EXPECT_EQ(host.finish(), 0);
  }
  const auto set_role = [&](const std::string& role) {
    auto text = read_file_text(manifest_path).value();
    const auto at = text.find("\"role\": \"");
    const auto end = text.find('"', at + 9);
    text.replace(at + 9, end - at - 9, role);
    std::ofstream(manifest_path, std::ios::trunc) << text;
  };

  set_role("reader");
  {
    TesthostProcess host(env);
    EXPECT_EQ(host.call("delete_server", R"({"id":"s1"})").error(), "workspace role Reader cannot edit inventory");
    EXPECT_EQ(host.call("workspace_add_member", R"({"displayName":"Bo","role":"reader"})").error(),
              "only workspace owners and admins can manage members");
    EXPECT_EQ(host.call("workspace_add_member", R"({"displayName":"Bo","role":"Owner"})").error(),
              "invalid args `role` for command `workspace_add_member`: unknown variant `Owner`, expected one of "
              "`owner`, `admin`, `operator`, `reader`, `auditor`");
    EXPECT_EQ(host.finish(), 0);
  }
  set_role("operator");
  {
    TesthostProcess host(env);
    EXPECT_EQ(host.call("list_activity").error(), "workspace role Operator cannot read audit activity");
    EXPECT_EQ(host.finish(), 0);
  }
}

}  // namespace
}  // namespace tessak
