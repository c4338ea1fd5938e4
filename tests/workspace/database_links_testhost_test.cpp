// tessak-label: threaded

// The database of a workspace in a folder that every user may write (a team folder): another
// user may put there, in place of the database, one of its journals, its folder or the notes
// folder, a link to a database, file or folder of the owner's elsewhere, or a second name of
// one. Opening the workspace refuses it, and the owner's file keeps its bytes and mode, with no
// journal beside it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/sqlite/connection.hpp"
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
using testing::files_with_modes;
using testing::TempDir;
using testing::TesthostProcess;

class DatabaseInATeamFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(team_);
    ASSERT_EQ(::chmod(team_.c_str(), 0777), 0);
    // The user's data folder is a link of their own, which is followed as ever.
    fs::create_directories(dir_ / "elsewhere" / "data");
    fs::create_symlink(dir_ / "elsewhere" / "data", dir_ / "data-link");
    for (auto& entry : env_) {
      if (entry.starts_with("XDG_DATA_HOME=")) entry = "XDG_DATA_HOME=" + (dir_ / "data-link").string();
    }
    // Another database of the owner's, private, outside the team folder.
    fs::create_directories(own_folder_);
    auto own = sqlite::Connection::open(own_database_).value();
    ASSERT_TRUE(own.execute_batch("CREATE TABLE mine (x TEXT); INSERT INTO mine VALUES ('kept');"));
    ASSERT_EQ(::chmod(own_database_.c_str(), 0600), 0);
    std::ofstream(own_file_) << "the owner's own file";
    ASSERT_EQ(::chmod(own_file_.c_str(), 0600), 0);
  }

  // Creates the team workspace, then makes the application-data workspace current again, which
  // closes the team's database.
  void create_team_workspace(TesthostProcess& host) {
    answer_of(host, "workspace_create", {{"name", "Team"}, {"rootPath", team_.string()}});
    answer_of(host, "workspace_switch", {{"workspaceId", "local-default"}});
  }

  fs::path database() const { return fs::canonical(team_) / "data" / "tessak.sqlite"; }

  TempDir dir_;
  std::vector<std::string> env_ = testing::isolated_environment(dir_);
  fs::path team_ = dir_ / "shared" / "team";
  fs::path own_folder_ = dir_ / "home" / "private";
  fs::path own_database_ = own_folder_ / "inventory.sqlite";
  fs::path own_file_ = own_folder_ / "notes.txt";
};

struct PlantedFile {
  const char* suffix;  // after the database's name: the database itself or one of its journals
  bool symbolic;       // a symbolic link, else a hard link
};

void PrintTo(const PlantedFile& planted, std::ostream* out) {
  *out << (planted.symbolic ? "symbolic link at " : "hard link at ") << "tessak.sqlite" << planted.suffix;
}

class DatabaseFileLinks : public DatabaseInATeamFolder, public ::testing::WithParamInterface<PlantedFile> {};

TEST_P(DatabaseFileLinks, OpeningTheWorkspaceRefusesThemAndKeepsTheCurrentOne) {
  TesthostProcess host(env_);
  create_team_workspace(host);
  const std::string suffix = GetParam().suffix;
  const fs::path planted = database().string() + suffix;
  const fs::path target = suffix.empty() ? own_database_ : own_file_;
  fs::remove(planted);
  if (GetParam().symbolic) {
    fs::create_symlink(target, planted);
  } else {
    fs::create_hard_link(target, planted);
  }
  const auto own_before = files_with_modes(own_folder_);

  const auto opened = host.call("workspace_open", ordered_json{{"rootPath", team_.string()}}.dump());
  EXPECT_EQ(opened.error(), GetParam().symbolic
                                ? "io error: refusing to follow the symbolic link " + planted.string()
                                : "io error: " + planted.string() + " has other names as well (a hard link)");
  EXPECT_EQ(files_with_modes(own_folder_), own_before);
  EXPECT_EQ(answer_of(host, "workspace_info", {{"notesVaultPath", nullptr}})["id"], "local-default");
  EXPECT_TRUE(answer_of(host, "list_servers").is_array());
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(Files, DatabaseFileLinks,
                         ::testing::Values(PlantedFile{"", true}, PlantedFile{"", false}, PlantedFile{"-wal", true},
                                           PlantedFile{"-wal", false}, PlantedFile{"-shm", true},
                                           PlantedFile{"-shm", false}, PlantedFile{"-journal", true},
                                           PlantedFile{"-journal", false}),
                         [](const auto& info) {
                           std::string suffix = info.param.suffix;
                           std::erase(suffix, '-');
                           return std::string(info.param.symbolic ? "SymbolicLinkAt" : "HardLinkAt") +
                                  (suffix.empty() ? "Database" : suffix);
                         });

// A link in place of the database's folder, or of the notes folder beside it, leads the opening
// where its maker chose: followed when the user made it, refused when another user did.
TEST_F(DatabaseInATeamFolder, AFolderLinkIsFollowedOnlyWhenTheUserMadeIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  TesthostProcess host(env_);
  create_team_workspace(host);
  fs::copy_file(own_database_, own_folder_ / "tessak.sqlite");
  ASSERT_EQ(::chmod((own_folder_ / "tessak.sqlite").c_str(), 0600), 0);
  const auto args = ordered_json{{"rootPath", team_.string()}}.dump();
  for (const char* folder : {"data", "notes"}) {
    const fs::path planted = fs::canonical(team_) / folder;
    fs::remove_all(planted);
    fs::create_symlink(own_folder_, planted);
    ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
    const auto own_before = files_with_modes(own_folder_);

    EXPECT_EQ(host.call("workspace_open", args).error(), "io error: refusing to follow the symbolic link " + planted.string())
        << folder;
    EXPECT_EQ(files_with_modes(own_folder_), own_before) << folder;

    ASSERT_EQ(::lchown(planted.c_str(), ::geteuid(), ::getegid()), 0);
    const auto opened = host.call("workspace_open", args);
    ASSERT_TRUE(opened.ok) << opened.raw;
    answer_of(host, "workspace_switch", {{"workspaceId", "local-default"}});
    fs::remove(planted);
    fs::create_directory(planted);
  }
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

// At start-up the refusal ends the process through the panic path, before anything is written:
// for a folder workspace and for the application-data one.
TEST_F(DatabaseInATeamFolder, StartUpRefusesALinkedDatabase) {
  testing::disable_core_dumps();
  const auto start_refused = [&](const fs::path& planted) {
    fs::remove(planted);
    fs::create_symlink(own_database_, planted);
    const auto own_before = files_with_modes(own_folder_);
    TesthostProcess host(env_);
    const int status = host.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    const std::string& err = host.stderr_text();
    EXPECT_NE(err.find(R"(failed to open database: Io("refusing to follow the symbolic link )" + planted.string() + "\")"),
              std::string::npos)
        << err;
    EXPECT_EQ(files_with_modes(own_folder_), own_before);
    fs::remove(planted);
  };
  {
    TesthostProcess host(env_);
    answer_of(host, "workspace_create", {{"name", "Team"}, {"rootPath", team_.string()}});
    ASSERT_EQ(host.finish(), 0) << host.stderr_text();
  }
  start_refused(database());
  {
    TesthostProcess host(env_);
    answer_of(host, "workspace_switch", {{"workspaceId", "local-default"}});
    ASSERT_EQ(host.finish(), 0) << host.stderr_text();
  }
  start_refused(fs::canonical(dir_ / "data-link") / "Tessak" / "tessak.db");
}

}  // namespace
}  // namespace tessak
