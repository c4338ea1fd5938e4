// tessak-label: threaded

#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/json/parse.hpp"
#include "support/no_core_dumps.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"
#include "workspace/database.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;

// Gives each test its own temporary directory and an isolated host environment built on it. Core
// dumps are off because one test expects the host to abort.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override { tessak::testing::disable_core_dumps(); }

  std::vector<std::string> env() const { return tessak::testing::isolated_environment(dir, "tester", "test-box"); }
  // The application-data folder, holding the registry, the default workspace's manifest and its
  // database.
  std::filesystem::path data() const { return dir / "data" / "Tessak"; }
  // A missing file reads as "<missing>", so before-and-after comparisons still work when the file
  // never existed.
  std::string read(const std::filesystem::path& path) const { return read_file_text(path).value_or("<missing>"); }
  // Creates parent folders first and truncates, so a test can overwrite a file the host already
  // wrote.
  void write(const std::filesystem::path& path, std::string_view text) const {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
  }

  TempDir dir;
};

// A first start writes the registry, the manifest, the database with its write-ahead log, and the
// owner's grant folder into the application-data folder.
TEST_F(StartUp, FirstStartCreatesTheApplicationDataWorkspace) {
  TesthostProcess host(env());
  ASSERT_EQ(host.other_lines().at(0), R"({"ready":true})");
  EXPECT_TRUE(std::filesystem::exists(data() / "workspaces.json"));
  EXPECT_TRUE(std::filesystem::exists(data() / "tessak.workspace.json"));
  EXPECT_TRUE(std::filesystem::exists(data() / "tessak.db"));
  EXPECT_TRUE(std::filesystem::exists(data() / "tessak.db-wal"));
  EXPECT_EQ(std::filesystem::exists(data() / ".tessak" / "team" / "grants" / "local-owner"), true);

  const auto info = host.call("workspace_info", R"({"notesVaultPath":null})");
  ASSERT_TRUE(info.ok) << info.raw;
  EXPECT_EQ(info.value["id"], "local-default");
  EXPECT_EQ(info.value["name"], "Personal");
  EXPECT_EQ(info.value["currentKeyEpoch"], 1);
  // The device id from workspace_info names the device files and the owner grant, so they are
  // looked up by that id.
  const std::string device = info.value["deviceId"];
  EXPECT_TRUE(std::filesystem::exists(data() / ".tessak/devices" / (device + ".json")));
  EXPECT_TRUE(std::filesystem::exists(data() / ".tessak/devices" / ("local-" + device + ".json")));
  EXPECT_TRUE(std::filesystem::exists(data() / ".tessak/team/grants/local-owner" / (device + ".json")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "data" / "tessak-keystore" /
                                                              "com.tessak.desktop.device-wrapping"),
                          std::filesystem::directory_iterator()),
            1);
  // The database, opened directly outside the host, holds three server groups after the first
  // start.
  auto db = open_database(data() / "tessak.db").value();
  EXPECT_EQ(db.query_row("SELECT COUNT(*) FROM server_groups", [](const sqlite::Statement& s) { return s.get<int>(0); })
                .value(),
            3);
  // No crash report exists yet, so crash_last_report answers a null value.
  EXPECT_EQ(host.call("crash_last_report").raw.find("\"value\":null") != std::string::npos, true);
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(StartUp, WorkspaceCommandsAnswerTheirRecordsAndRefusals) {
  TesthostProcess host(env());
  const auto ops = (dir / "ops").string();
  // The name is trimmed of surrounding spaces, and a local-folder workspace keeps its database at
  // data/tessak.sqlite under its root.
  const auto created = host.call("workspace_create", R"({"name":" Ops ","rootPath":")" + ops + R"("})");
  ASSERT_TRUE(created.ok) << created.raw;
  EXPECT_EQ(created.value["name"], "Ops");
  EXPECT_EQ(created.value["storageKind"], "local_folder");
  EXPECT_EQ(created.value["statusLabel"], "Stored in your folder");
  EXPECT_EQ(created.value["databasePath"], ops + "/data/tessak.sqlite");
  EXPECT_TRUE(std::filesystem::exists(dir / "ops" / "data" / "tessak.sqlite"));

  // A second create in the same folder fails on the existing manifest. The comparison starts at
  // the "ok" key, which skips whatever precedes it in the raw answer.
  const auto again = host.call("workspace_create", R"({"name":"X","rootPath":")" + ops + R"("})");
  EXPECT_EQ(again.raw.substr(again.raw.find("\"ok\"")),
            R"("ok":false,"error":"workspace manifest already exists in this folder"})");
  EXPECT_EQ(host.call("workspace_switch", R"({"workspaceId":"ws_missing"})").error(), "not found: workspace ws_missing");
  EXPECT_EQ(host.call("workspace_open", "{}").error(),
            "invalid args `rootPath` for command `workspace_open`: command workspace_open missing required key rootPath");

  // The test switches away first, so that opening the folder by path is what finds the existing
  // manifest and makes that workspace active again under its original id.
  const auto switched = host.call("workspace_switch", R"({"workspaceId":"local-default"})");
  ASSERT_TRUE(switched.ok) << switched.raw;
  EXPECT_EQ(switched.value["id"], "local-default");
  const auto opened = host.call("workspace_open", R"({"rootPath":")" + ops + R"("})");
  ASSERT_TRUE(opened.ok) << opened.raw;
  EXPECT_EQ(opened.value["id"], created.value["id"]);
  const auto info = host.call("workspace_info");
  EXPECT_EQ(info.value["id"], created.value["id"]);

  // The registry lists the created workspace second and records it as active.
  const auto registry = json::to_ordered_json(json::parse(read(data() / "workspaces.json")).value());
  EXPECT_EQ(registry["activeWorkspaceId"], created.value["id"]);
  EXPECT_EQ(registry["workspaces"].size(), 2u);
  EXPECT_EQ(registry["workspaces"][1]["id"], created.value["id"]);
  EXPECT_EQ(host.finish(), 0);
}

// The active folder is deleted between runs, and start-up must neither recreate it nor rewrite the
// registry.
TEST_F(StartUp, AMissingActiveFolderFallsBackToTheApplicationDataWorkspace) {
  {
    TesthostProcess host(env());
    ASSERT_TRUE(host.call("workspace_create", R"({"name":"Ops","rootPath":")" + (dir / "ops").string() + R"("})").ok);
    EXPECT_EQ(host.finish(), 0);
  }
  std::filesystem::remove_all(dir / "ops");
  const auto registry = read(data() / "workspaces.json");
  TesthostProcess host(env());
  ASSERT_EQ(host.other_lines().at(0), R"({"ready":true})") << host.stderr_text();
  EXPECT_EQ(read(data() / "workspaces.json"), registry);
  EXPECT_FALSE(std::filesystem::exists(dir / "ops"));
  EXPECT_EQ(host.finish(), 0);
}

// A root that is the data folder with a trailing "//" must count as that folder itself. The
// database therefore lands there, and no nested data folder is made as it would be for an ordinary
// folder workspace.
TEST_F(StartUp, TheApplicationDataFolderWithATrailingSeparatorIsTheApplicationDataWorkspace) {
  write(data() / "workspaces.json", R"({"activeWorkspaceId":"local-default","workspaces":[{"id":"local-default","name":"Personal","rootPath":")" +
                                        data().string() + R"(//"}]})");
  TesthostProcess host(env());
  ASSERT_EQ(host.other_lines().at(0), R"({"ready":true})") << host.stderr_text();
  EXPECT_TRUE(std::filesystem::exists(data() / "tessak.db"));
  EXPECT_FALSE(std::filesystem::exists(data() / "data"));
  EXPECT_EQ(host.finish(), 0);
}

// Each arrangement makes start-up fail. The host must die by SIGABRT before printing any line, and
// both its first stderr line and the crash report must carry the case's message.
TEST_F(StartUp, FailuresEndTheProcessThroughThePanicPath) {
  struct Case {
    std::function<void()> arrange;
    std::string message;
  };
  // The first case gives an active id that is absent from the registry. The second removes that
  // registry, so start-up gets as far as opening the database, and then finds a folder where the
  // file should be.
  const Case cases[] = {
      {[&] { write(data() / "workspaces.json", R"({"activeWorkspaceId":"x","workspaces":[]})"); },
       R"(failed to resolve database path: NotFound("workspace"))"},
      {[&] {
         std::filesystem::remove(data() / "workspaces.json");
         std::filesystem::create_directories(data() / "tessak.db");
       },
       R"(failed to open database: Db("unable to open database file: )" + (data() / "tessak.db").string() + "\")"},
  };
  for (const auto& c : cases) {
    c.arrange();
    TesthostProcess host(env());
    const int status = host.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    EXPECT_TRUE(host.other_lines().empty());
    const std::string& err = host.stderr_text();
    // Only the first stderr line is checked, and only its ends, since the panic location carries a
    // line number.
    const auto line = err.substr(0, err.find('\n'));
    EXPECT_TRUE(line.starts_with("[tessak] PANIC at src/application/startup.cpp:")) << err;
    EXPECT_TRUE(line.ends_with(": " + c.message)) << err;

    const auto report = json::to_ordered_json(json::parse(read(data() / "crash-last.json")).value());
    EXPECT_EQ(report["message"], c.message);
    EXPECT_TRUE(report["location"].get<std::string>().starts_with("src/application/startup.cpp:"));
    EXPECT_EQ(report["os"], "linux");
    EXPECT_EQ(report["version"], "1.0.0");
  }

  // The next start shows the report until it is dismissed.
  std::filesystem::remove_all(data() / "tessak.db");
  // With the blocking folder removed, start-up succeeds. The report still shown is the last
  // failure's, since each panic replaced crash-last.json, and it stays until crash_dismiss clears
  // it.
  TesthostProcess host(env());
  const auto report = host.call("crash_last_report");
  ASSERT_TRUE(report.ok) << report.raw;
  EXPECT_TRUE(report.value["message"].get<std::string>().starts_with("failed to open database: "));
  EXPECT_EQ(host.call("crash_dismiss").raw.find("\"value\":null") != std::string::npos, true);
  EXPECT_EQ(host.call("crash_last_report").value, nullptr);
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace tessak
