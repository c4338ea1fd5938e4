// tessak-label: threaded

// The active workspace lies in a team folder, and another member has since made it impossible to
// open: a link of theirs on the way to it, a file or a pipe in its place, a folder of theirs that
// is closed to everyone, or a manifest that does not parse. The program still starts, on the
// application-data workspace, without writing anything there, and the owner can go on to another
// workspace.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

constexpr uid_t kOtherUser = 65534;

// A temporary file that a save cut short left long ago, which an opening of the folder removes.
void leave_stale_temp(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "cut short";
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));
}

// A symbolic link at `at` that another user made.
void plant_link_of_another_user(const fs::path& at, const fs::path& target) {
  fs::create_directory_symlink(target, at);
  ASSERT_EQ(::lchown(at.c_str(), kOtherUser, kOtherUser), 0);
}

// Whatever the other member put at `at` becomes theirs.
void hand_to_another_user(const fs::path& at) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(at.c_str(), kOtherUser, kOtherUser), 0);
  }
}

// What the other member left: the folder where nothing may change, and what every command on the
// team workspace, and a switch to it, answers.
struct Planted {
  fs::path watched;
  std::string error;
};

// What the other member does once the owner has left the team workspace active.
struct Planting {
  const char* name;
  // Where the team workspace is made, relative to the shared folder.
  const char* workspace;
  // Only root can make a link or folder that belongs to another user.
  bool needs_root;
  Planted (*plant)(const fs::path& shared, const fs::path& owner_home);
};

std::ostream& operator<<(std::ostream& out, const Planting& planting) { return out << planting.name; }

std::string link_refusal(const fs::path& link) { return "io error: refusing to follow the symbolic link " + link.string(); }

const std::string kNotAFolder = "io error: Not a directory (os error 20)";

class StartUpPastAnUnopenableWorkspace : public ::testing::TestWithParam<Planting> {
 protected:
  void SetUp() override {
    if (GetParam().needs_root && ::geteuid() != 0) GTEST_SKIP() << "another user's link or folder needs root to make";
    tessak::testing::disable_core_dumps();
  }
};

TEST_P(StartUpPastAnUnopenableWorkspace, OpensTheApplicationDataWorkspaceAndWritesNothingThere) {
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
  const auto [watched, error] = GetParam().plant(shared, base / "home");
  const auto watched_before = testing::tree_with_modes(watched);
  const fs::path registry_file = base / "data" / "Tessak" / "workspaces.json";
  const auto registry_before = read_file_text(registry_file).value_or("<missing>");

  // As the owner, an ordinary user, runs it: a folder closed to everyone stays closed.
  TesthostProcess host(env, testing::FilePermissions::Held);
  ASSERT_EQ(host.other_lines().size(), 1u) << host.stderr_text();
  EXPECT_EQ(host.other_lines().at(0), R"({"ready":true})");
  // The team workspace is still the active one, and every command on it answers what failed.
  EXPECT_EQ(host.call("workspace_info", R"({"notesVaultPath":null})").error(), error);
  EXPECT_EQ(host.call("delete_server", R"({"id":"none"})").error(), error);
  const auto status = answer_of(host, "workspace_onboarding_status");
  EXPECT_EQ(status["needsOnboarding"], true);
  EXPECT_EQ(status["reason"], "missing_workspace_root");
  EXPECT_EQ(read_file_text(registry_file).value_or("<missing>"), registry_before);

  const auto switched = answer_of(host, "workspace_switch", {{"workspaceId", other_id}});
  EXPECT_EQ(switched["id"], other_id);
  EXPECT_EQ(answer_of(host, "workspace_info", {{"notesVaultPath", nullptr}})["id"], other_id);
  EXPECT_TRUE(host.call("delete_server", R"({"id":"none"})").ok);
  EXPECT_EQ(answer_of(host, "workspace_onboarding_status")["reason"], nullptr);
  EXPECT_EQ(host.call("workspace_switch", ordered_json{{"workspaceId", team_id}}.dump()).error(), error);
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
  EXPECT_EQ(testing::tree_with_modes(watched), watched_before);
}

INSTANTIATE_TEST_SUITE_P(
    Plantings, StartUpPastAnUnopenableWorkspace,
    ::testing::Values(
        // The workspace folder renamed aside, and a link to a private folder of the owner's in its place.
        Planting{"WorkspaceFolderReplaced", "team", true,
                 [](const fs::path& shared, const fs::path& owner_home) {
                   const fs::path private_folder = owner_home / "private";
                   fs::create_directories(private_folder / "Plans");
                   std::ofstream(private_folder / "secret.md") << "the owner's private note";
                   std::ofstream(private_folder / "Plans" / "plan.md") << "the owner's plan";
                   leave_stale_temp(private_folder / ".secret.md.tmp-0123abcd");
                   fs::rename(shared / "team", shared / "team.aside");
                   plant_link_of_another_user(shared / "team", private_folder);
                   return Planted{private_folder, link_refusal(shared / "team")};
                 }},
        // A folder above the workspace moved by another account, which left a link to it in its place.
        Planting{"FolderAboveMoved", "above/ws", true,
                 [](const fs::path& shared, const fs::path&) {
                   fs::rename(shared / "above", shared / "above.moved");
                   plant_link_of_another_user(shared / "above", shared / "above.moved");
                   return Planted{shared / "above.moved", link_refusal(shared / "above")};
                 }},
        // The workspace folder renamed aside, and a file of the other member's in its place.
        Planting{"FileInPlaceOfTheFolder", "team", false,
                 [](const fs::path& shared, const fs::path&) {
                   fs::rename(shared / "team", shared / "team.aside");
                   std::ofstream(shared / "team") << "another member's file";
                   hand_to_another_user(shared / "team");
                   return Planted{shared, kNotAFolder};
                 }},
        // A named pipe in its place: opened for reading, it would wait for a writer that never comes.
        Planting{"PipeInPlaceOfTheFolder", "team", false,
                 [](const fs::path& shared, const fs::path&) {
                   fs::rename(shared / "team", shared / "team.aside");
                   EXPECT_EQ(::mkfifo((shared / "team").c_str(), 0666), 0);
                   hand_to_another_user(shared / "team");
                   return Planted{shared, kNotAFolder};
                 }},
        // A folder of the other member's, closed to everyone, in its place.
        Planting{"ClosedFolderInPlaceOfTheFolder", "team", true,
                 [](const fs::path& shared, const fs::path&) {
                   fs::rename(shared / "team", shared / "team.aside");
                   fs::create_directory(shared / "team");
                   std::ofstream(shared / "team" / "theirs.md") << "another member's note";
                   hand_to_another_user(shared / "team" / "theirs.md");
                   hand_to_another_user(shared / "team");
                   EXPECT_EQ(::chmod((shared / "team").c_str(), 0), 0);
                   return Planted{shared, "io error: Permission denied (os error 13)"};
                 }},
        // The team folder's manifest overwritten with what no manifest reads as.
        Planting{"ManifestThatDoesNotParse", "team", false,
                 [](const fs::path& shared, const fs::path&) {
                   std::ofstream(shared / "team" / "tessak.workspace.json", std::ios::trunc) << "{\"format\": ";
                   return Planted{shared, "EOF while parsing a value at line 1 column 11"};
                 }},
        // A named pipe in place of the manifest.
        Planting{"PipeInPlaceOfTheManifest", "team", false,
                 [](const fs::path& shared, const fs::path&) {
                   fs::remove(shared / "team" / "tessak.workspace.json");
                   const fs::path manifest = shared / "team" / "tessak.workspace.json";
                   EXPECT_EQ(::mkfifo(manifest.c_str(), 0666), 0);
                   return Planted{shared, "io error: " + manifest.string() + " is not a regular file"};
                 }}),
    [](const ::testing::TestParamInfo<Planting>& info) { return std::string(info.param.name); });

// The application-data workspace is what start-up falls back to: when it cannot be opened, be it
// the active one or the one that stands in for the team workspace, start-up ends as ever.
TEST(StartUpFallback, AnApplicationDataWorkspaceThatCannotBeOpenedEndsStartUp) {
  testing::disable_core_dumps();
  for (const bool team_active : {false, true}) {
    SCOPED_TRACE(team_active ? "the team workspace active, a file in its place" : "the application-data workspace active");
    TempDir dir;
    const auto env = testing::isolated_environment(dir);
    const fs::path team = fs::canonical(dir.path()) / "shared" / "team";
    {
      TesthostProcess host(env);
      if (team_active) answer_of(host, "workspace_create", {{"name", "Team"}, {"rootPath", team.string()}});
      ASSERT_EQ(host.finish(), 0) << host.stderr_text();
    }
    if (team_active) {
      fs::rename(team, team.string() + ".aside");
      std::ofstream(team) << "another member's file";
    }
    std::ofstream(dir / "data" / "Tessak" / "tessak.workspace.json", std::ios::trunc) << "{\"format\": ";

    TesthostProcess host(env);
    const int status = host.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    EXPECT_TRUE(host.other_lines().empty());
    EXPECT_NE(host.stderr_text().find(
                  R"(failed to resolve database path: Other("EOF while parsing a value at line 1 column 11"))"),
              std::string::npos)
        << host.stderr_text();
  }
}

}  // namespace
}  // namespace tessak
