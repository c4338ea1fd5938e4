// tessak-label: threaded

// Two processes of one installation (the program started twice, the test host beside it) asked
// to sync the same workspace at once: the second run waits for the first, so nothing is posted
// twice and the head number only rises, for the workspace kept in the application-data folder
// and for a folder workspace alike.
#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"
#include "sync/test_relay.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::answer_of;
using testing::TempDir;
using testing::TesthostProcess;
using testing::TestRelay;

TEST(TwoProcessesSync, RunsOfOneInstallationTakeTurnsAcrossProcesses) {
  for (const bool folder_workspace : {false, true}) {
    SCOPED_TRACE(folder_workspace ? "a folder workspace" : "the application-data workspace");
    TempDir dir;
    TestRelay relay;
    const auto env = testing::isolated_environment(dir, "tester", "laptop-a");
    TesthostProcess first(env);
    if (folder_workspace)
      answer_of(first, "workspace_create", {{"name", "Team"}, {"rootPath", (dir / "team").string()}});
    const std::string notes = answer_of(first, "workspace_info", {{"notesVaultPath", nullptr}})["notesPath"];
    for (int i = 0; i < 4; ++i) {
      const auto path = notes + "/n" + std::to_string(i) + ".md";
      answer_of(first, "notes_write", {{"root", notes}, {"path", path}, {"content", "note " + std::to_string(i)}});
    }
    // Started once the workspace is in place: the same home, the same workspace, the same state.
    TesthostProcess second(env);
    const std::string ws = answer_of(second, "workspace_info", {{"notesVaultPath", nullptr}})["id"];

    // Slow enough that the second run is asked for while the first is still pushing.
    relay.set_hook([](const std::string& label, const TestRelay::Request&) {
      if (label == "put object") std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return std::optional<TestRelay::Reply>();
    });
    const std::string args = ordered_json{{"relayUrl", relay.url()}, {"token", "secret-token"}}.dump();
    const long first_run = first.send("notebook_sync_run", args);
    const long second_run = second.send("notebook_sync_run", args);
    std::multiset<int> pushed;
    for (const auto& reply : {first.wait_reply(first_run), second.wait_reply(second_run)}) {
      ASSERT_TRUE(reply.ok) << reply.raw;
      EXPECT_EQ(reply.value["state"], "idle") << reply.raw;
      pushed.insert(reply.value["pushedChanges"].get<int>());
    }
    EXPECT_EQ(pushed, (std::multiset<int>{0, 4}));

    std::vector<int> seqs;
    int posts = 0;
    for (const auto& request : relay.requests()) {
      if (request.method == "POST") ++posts;
      if (request.method == "PUT" && request.path.find("/heads/") != std::string::npos)
        seqs.push_back(ordered_json::parse(request.body)["seq"]);
    }
    EXPECT_EQ(posts, 4);
    EXPECT_EQ(seqs, (std::vector<int>{1, 2}));
    EXPECT_EQ(relay.store(ws).changes.size(), 4u);

    // Whichever process runs next goes on from there.
    relay.set_hook({});
    const auto next = answer_of(second, "notebook_sync_run", {{"relayUrl", relay.url()}, {"token", "secret-token"}});
    EXPECT_EQ(next["pushedChanges"], 0);
    EXPECT_EQ(ordered_json::parse(relay.store(ws).heads.begin()->second)["seq"], 3);
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(second.finish(), 0);
  }
}

}  // namespace
}  // namespace tessak
