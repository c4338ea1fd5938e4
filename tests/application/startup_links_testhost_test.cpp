// tessak-label: threaded

// The active workspace lies in a team folder, and another user has since put a link of their own
// on the way to it: the program still starts, on the application-data workspace, without writing
// anything where the link leads, and the owner can go on to another workspace.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <utility>
#include <map>
#include <ostream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/no_core_dumps.hpp"
#include "support/owner_files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::answer_of;
using testing::TempDir;
using testing::TesthostProcess;

// A temporary file that a save cut short left long ago, which an opening of the folder removes.
void leave_stale_temp(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "cut short";
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
}

// A symbolic link at `at` that user 65534 made.
void plant_link_of_another_user(const fs::path& at, const fs::path& target) {
  fs::create_directory_symlink(target, at);
  ASSERT_EQ(::lchown(at.c_str(), 65534, 65534), 0);
}

// What the other user does once the owner has left the team workspace active.
struct Planting {
  const char* name;
  // Where the team workspace is made, relative to the shared folder.
  const char* workspace;
  // Puts the link in the way; answers the link and the folder it leads to.
  std::pair<fs::path, fs::path> (*plant)(const fs::path& shared, const fs::path& owner_home);
};

std::ostream& operator<<(std::ostream& out, const Planting& planting) { return out << planting.name; }

class StartUpPastLinks : public ::testing::TestWithParam<Planting> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
    tessak::testing::disable_core_dumps();
  }
};

TEST_P(StartUpPastLinks, OpensTheApplicationDataWorkspaceAndWritesNothingWhereTheLinkLeads) {
  TempDir dir;
  const auto env = testing::isolated_environment(dir);
  const fs::path base = fs::canonical(dir.path());
  const fs::path shared = base / "shared";
  const fs::path team = shared / GetParam().workspace;
  std::string other_id;
  std::string team_id;
  {
    TesthostProcess host(env);
    other_id = answer_of(host, "workspace_onboarding_create",
                         {{"name", "Other"}, {"rootPath", (base / "home" / "other").string()}})
                   .value("id", "");
    team_id = answer_of(host, "workspace_create", {{"name", "Team"}, {"rootPath", team.string()}}).value("id", "");
    EXPECT_EQ(answer_of(host, "workspace_onboarding_status")["reason"], nullptr);
    ASSERT_EQ(host.finish(), 0) << host.stderr_text();
  }
  leave_stale_temp(team / ".tessak.workspace.json.tmp-0123abcd");
  leave_stale_temp(team / ".tessak" / "notebook" / "changes" / ".c.json.tmp-0123abcd");
  const auto [link, target] = GetParam().plant(shared, base / "home");
  const auto target_before = testing::tree_with_modes(target);
  const fs::path registry_file = base / "data" / "Tessak" / "workspaces.json";
  const auto registry_before = read_file_text(registry_file).value_or("<missing>");
  const std::string refusal = "io error: refusing to follow the symbolic link " + link.string();

  TesthostProcess host(env);
  ASSERT_EQ(host.other_lines().size(), 1u) << host.stderr_text();
  EXPECT_EQ(host.other_lines().at(0), R"({"ready":true})");
  // The team workspace is still the active one, and every command on it names the link.
  EXPECT_EQ(host.call("workspace_info", R"({"notesVaultPath":null})").error(), refusal);
  EXPECT_EQ(host.call("delete_server", R"({"id":"none"})").error(), refusal);
  const auto status = answer_of(host, "workspace_onboarding_status");
  EXPECT_EQ(status["needsOnboarding"], true);
  EXPECT_EQ(status["reason"], "missing_workspace_root");
  EXPECT_EQ(read_file_text(registry_file).value_or("<missing>"), registry_before);

  const auto switched = answer_of(host, "workspace_switch", {{"workspaceId", other_id}});
  EXPECT_EQ(switched["id"], other_id);
  EXPECT_EQ(answer_of(host, "workspace_info", {{"notesVaultPath", nullptr}})["id"], other_id);
  EXPECT_TRUE(host.call("delete_server", R"({"id":"none"})").ok);
  EXPECT_EQ(answer_of(host, "workspace_onboarding_status")["reason"], nullptr);
  EXPECT_EQ(host.call("workspace_switch", ordered_json{{"workspaceId", team_id}}.dump()).error(), refusal);
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
  EXPECT_EQ(testing::tree_with_modes(target), target_before);
}

INSTANTIATE_TEST_SUITE_P(
    Plantings, StartUpPastLinks,
    ::testing::Values(
        // The workspace folder renamed aside, and a link to a private folder of the owner's in its place.
        Planting{"WorkspaceFolderReplaced", "team",
                 [](const fs::path& shared, const fs::path& owner_home) {
                   const fs::path private_folder = owner_home / "private";
                   fs::create_directories(private_folder / "Plans");
                   std::ofstream(private_folder / "secret.md") << "the owner's private note";
                   std::ofstream(private_folder / "Plans" / "plan.md") << "the owner's plan";
                   leave_stale_temp(private_folder / ".secret.md.tmp-0123abcd");
                   fs::rename(shared / "team", shared / "team.aside");
                   plant_link_of_another_user(shared / "team", private_folder);
                   return std::pair{shared / "team", private_folder};
                 }},
        // A folder above the workspace moved by another account, which left a link to it in its place.
        Planting{"FolderAboveMoved", "above/ws",
                 [](const fs::path& shared, const fs::path&) {
                   fs::rename(shared / "above", shared / "above.moved");
                   plant_link_of_another_user(shared / "above", shared / "above.moved");
                   return std::pair{shared / "above", shared / "above.moved"};
                 }}),
    [](const ::testing::TestParamInfo<Planting>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessak
