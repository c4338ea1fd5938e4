// tessak-label: threaded

// Another process of the installation holding the change log's lock (stopped with Ctrl+Z, in a
// debugger, hung on a network disk) never holds up the commands: a save waits a little, then
// records without the lock, and every command behind it answers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "notebook/log_note.hpp"
#include "support/lock_holder.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::answer_of;

TEST(LogLockTesthost, ASaveRecordsAndTheCommandsBehindItAnswerWhileAnotherProcessHoldsTheLock) {
  testing::TempDir dir;
  const auto env = testing::isolated_environment(dir, "tester", "laptop-a");
  testing::TesthostProcess host(env);
  const auto info = answer_of(host, "workspace_info", {{"notesVaultPath", nullptr}});
  const std::string notes = info["notesPath"];
  const auto save = [&](const std::string& name) {
    return ordered_json{{"root", notes}, {"path", notes + "/" + name}, {"content", "text of " + name}}.dump();
  };
  ASSERT_TRUE(host.call("notes_write", save("first.md")).ok);

  // The lock file is the installation's, found as the program finds it.
  testing::ScopedEnv data;
  data.set("XDG_DATA_HOME", (dir / "data").string());
  const auto lock_file = log_note_path(info["rootPath"].get<std::string>()).value().replace_extension(".lock");
  ASSERT_TRUE(fs::exists(lock_file));

  {
    testing::LockHolder holder(lock_file);
    const long saved = host.send("notes_write", save("second.md"));
    const long status = host.send("notebook_sync_status");
    const long time = host.send("now_iso");
    const auto saved_reply = host.wait_reply(saved);
    EXPECT_TRUE(saved_reply.ok) << saved_reply.raw;
    const auto status_reply = host.wait_reply(status);
    ASSERT_TRUE(status_reply.ok) << status_reply.raw;
    EXPECT_EQ(status_reply.value["pendingLocalChanges"], 2);
    EXPECT_TRUE(host.wait_reply(time).ok);
  }

  // Nothing was lost, and the log goes on from the change written without the lock.
  ASSERT_TRUE(host.call("notes_write", save("third.md")).ok);
  const auto changes = answer_of(host, "notebook_changes", {{"limit", 10}});
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0]["path"], "third.md");
  EXPECT_EQ(changes[1]["path"], "second.md");
  EXPECT_EQ(changes[0]["parentHeads"], ordered_json::array({changes[1]["changeId"]}));
  EXPECT_EQ(changes[1]["parentHeads"], ordered_json::array({changes[2]["changeId"]}));
  EXPECT_EQ(answer_of(host, "notebook_sync_status")["pendingLocalChanges"], 3);
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace tessak
