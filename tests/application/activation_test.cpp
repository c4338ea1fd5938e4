// tessak-label: threaded

#include "application/activation.hpp"

#include <gtest/gtest.h>

#include "commands/pty_events.hpp"
#include "support/database_file.hpp"
#include "support/isolated_home.hpp"
#include "terminal/pty_session.hpp"
#include "terminal/terminal_sessions.hpp"
#include "terminal/terminal_test_support.hpp"
#include "workspace/database.hpp"
#include "workspace/registry.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

using tessak::testing::database_file;
using tessak::testing::IsolatedHome;

// The file the state's connection has open, as its name resolves here: the connection reaches it
// through the descriptor of its folder.
std::string open_file(AppState& state) { return std::filesystem::canonical(database_file(state)).string(); }

// Checks that activating another workspace swaps the open database, ends every terminal session
// and locks the vault. It also checks that a database that fails to open leaves all three and the
// registry unchanged. Each test runs in an isolated home and opens the current workspace's
// database into a fresh AppState. It then starts one long-lived session named s1 and stores a
// vault key, so each effect of activation can be observed.
class Activation : public ::testing::Test {
 protected:
  void SetUp() override {
    auto current = current_workspace(std::nullopt);
    ASSERT_TRUE(current) << current.error().text();
    state = std::make_unique<AppState>(open_database(current->database_path).value());
    // exec makes sleep replace the shell, so the recorded pid is the sleeping process and the
    // session outlives the test body.
    ASSERT_TRUE(spawn_pty_session(state->pty_sessions, pty_events(events), "s1",
                                  SessionCommand{"/bin/sh", {"-c", "exec sleep 100"}, {}}, 80, 24));
    session_pid = state->pty_sessions->sessions.at("s1")->process->pid();
    *state->vault_key.write() = SecretBytes(std::vector<std::uint8_t>(32, 5));
  }
  void TearDown() override {
    // SetUp may have stopped at a failed assertion before the state existed, leaving nothing to
    // clean up.
    if (!state) return;
    kill_all_sessions(*state->pty_sessions);
    // This also runs after a successful activation, when the session is already gone; waiting on
    // the pid still confirms the process ended.
    EXPECT_TRUE(tessak::testing::wait_until_gone(session_pid));
  }

  IsolatedHome home;
  std::shared_ptr<tessak::testing::CollectingEventSink> events = std::make_shared<tessak::testing::CollectingEventSink>();
  std::unique_ptr<AppState> state;
  pid_t session_pid = -1;
};

TEST_F(Activation, ReplacesTheDatabaseEndsSessionsAndLocksTheVault) {
  auto info = create_folder_workspace("Ops", (home.dir() / "ops").string()).value();
  auto active = activate_workspace(info, *state);
  ASSERT_TRUE(active) << active.error().text();
  // The new workspace keeps its database at data/tessak.sqlite inside its folder.
  EXPECT_EQ(open_file(*state), (home.dir() / "ops" / "data" / "tessak.sqlite").string());
  EXPECT_TRUE(state->pty_sessions->sessions.empty());
  // The ended session must report its exit to the event sink.
  EXPECT_TRUE(events->wait_for_exits("s1", 1));
  EXPECT_TRUE(tessak::testing::wait_until_gone(session_pid));
  EXPECT_FALSE(state->vault_key.read()->has_value());
  // Activation records the workspace as active and it appears last in the registry's list.
  const auto registry = load_registry().value();
  EXPECT_EQ(registry.active_workspace_id, info.id);
  EXPECT_EQ(registry.workspaces.back().id, info.id);
}

TEST_F(Activation, ADatabaseThatCannotOpenChangesNothing) {
  auto info = create_folder_workspace("Ops", (home.dir() / "ops").string()).value();
  // A directory at the database path makes the open fail with a Db error.
  std::filesystem::create_directories(info.database_path);  // a folder where the file should be
  const auto before = open_file(*state);
  auto active = activate_workspace(info, *state);
  ASSERT_FALSE(active);
  EXPECT_EQ(active.error().kind(), ErrorKind::Db);
  EXPECT_EQ(open_file(*state), before);
  // The session started in SetUp is still running.
  EXPECT_EQ(state->pty_sessions->sessions.size(), 1u);
  EXPECT_TRUE(state->vault_key.read()->has_value());
  // The registry still names the default workspace as active.
  EXPECT_EQ(load_registry().value().active_workspace_id, "local-default");
}

}  // namespace
}  // namespace tessak
