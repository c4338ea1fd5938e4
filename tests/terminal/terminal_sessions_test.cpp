// tessak-label: threaded

#include "terminal/terminal_sessions.hpp"

#include <pwd.h>
#include <unistd.h>

#include <future>
#include <sstream>

#include "terminal/terminal_fixture.hpp"

namespace tessak {
namespace {

using testing::CollectingEventSink;
using testing::kEventTimeout;
using testing::wait_until_gone;

// open_script runs a script through /bin/sh -c at 80x24, reporting to the fixture's collecting
// sink.
class TerminalSessions : public testing::TerminalFixture {
 protected:
  Status open_script(const std::string& id, const std::string& script) {
    return spawn_pty_session(state_.pty_sessions, pty_events(events_), id, SessionCommand{"/bin/sh", {"-c", script}, {}},
                             80, 24);
  }
};

// The test expects children to see the account's login shell in SHELL when that shell is set and
// executable, and /bin/sh otherwise. It does not read the SHELL the fixture set.
std::string account_shell_for_children() {
  const passwd* record = ::getpwuid(::getuid());
  if (record != nullptr && record->pw_shell != nullptr && *record->pw_shell != '\0' &&
      ::access(record->pw_shell, X_OK) == 0) {
    return record->pw_shell;
  }
  return "/bin/sh";
}

TEST_F(TerminalSessions, LocalShellRunsAtTheGivenSizeInTheHomeFolderWithTheTerminalEnvironment) {
  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "local", 101, 33));
  EXPECT_TRUE(shell_answers("local"));
  EXPECT_EQ(shell_output("local", "stty size"), "33 101");
  EXPECT_EQ(shell_output("local", "pwd"), home_.path().string());
  EXPECT_EQ(shell_output("local", "echo $TERM $COLORTERM $SHELL"),
            "xterm-256color truecolor " + account_shell_for_children());
  // The first session opened in a fixture has generation 0.
  EXPECT_EQ(generation_of("local"), 0u);
}

// A zero size opens as 1x1, but resizing to 0x0 is passed on unchanged.
TEST_F(TerminalSessions, ZeroSizeOpensOneByOneAndResizePassesSizesOnAsGiven) {
  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "tiny", 0, 0));
  EXPECT_EQ(shell_output("tiny", "stty size"), "1 1");
  ASSERT_TRUE(resize_session("tiny", 120, 50, *state_.pty_sessions));
  EXPECT_EQ(shell_output("tiny", "stty size"), "50 120");
  ASSERT_TRUE(resize_session("tiny", 0, 0, *state_.pty_sessions));
  EXPECT_EQ(shell_output("tiny", "stty size"), "0 0");
}

TEST_F(TerminalSessions, ClosingKillsTheChildAndSendsExactlyOneExit) {
  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "c", 80, 24));
  ASSERT_TRUE(shell_answers("c"));
  const pid_t pid = pid_of("c");

  // The entry is gone as soon as close_session returns, while the exit event arrives later from
  // the reader.
  close_session(*state_.pty_sessions, "c");
  EXPECT_EQ(session_count(), 0u);
  ASSERT_TRUE(events_->wait_for_exits("c", 1));
  EXPECT_TRUE(wait_until_gone(pid));

  // Closing again, or any unknown id, is no error and sends nothing more.
  close_session(*state_.pty_sessions, "c");
  // Resizing an unknown id succeeds silently, but writing to it is a "not found" error.
  EXPECT_TRUE(resize_session("c", 10, 10, *state_.pty_sessions));
  const auto write = write_to_session(*state_.pty_sessions, "c", "ls\n");
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error().text(), "not found: session c");
  EXPECT_EQ(CollectingEventSink::exits_of(events_->events(), "c"), 1u);
  // The exit is the last event, so nothing was emitted for the second close or the failed write.
  EXPECT_EQ(events_->events().back().name, "pty://exit");
}

TEST_F(TerminalSessions, ChildThatExitsEndsItsSessionAndFreesTheId) {
  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "e", 80, 24));
  const pid_t pid = pid_of("e");
  ASSERT_TRUE(write_to_session(*state_.pty_sessions, "e", "exit\n"));
  ASSERT_TRUE(events_->wait_for_exits("e", 1));
  EXPECT_EQ(session_count(), 0u);
  EXPECT_TRUE(wait_until_gone(pid));
}

// The exit tells how a child ended on its own (a failed `ssh` exits with 255 at once); a
// session the program ended tells no code.
TEST_F(TerminalSessions, ExitTellsTheCodeOfAChildThatEndedOnItsOwn) {
  // Returns the first exit payload for the id as JSON text, or "" when there is none. The exact
  // text checks that exitCode is present or absent.
  const auto exit_payload = [&](const std::string& id) {
    for (const auto& event : events_->events()) {
      if (event.name == "pty://exit" && event.payload["sessionId"] == id) return event.payload.dump();
    }
    return std::string();
  };
  // 255 is included because a failed ssh exits with it.
  for (const int code : {0, 3, 255}) {
    const auto id = "code" + std::to_string(code);
    ASSERT_TRUE(spawn_pty_session(state_.pty_sessions, pty_events(events_), id,
                                  SessionCommand{"/bin/sh", {"-c", "exit " + std::to_string(code)}, {}}, 80, 24));
    ASSERT_TRUE(events_->wait_for_exits(id, 1));
    EXPECT_EQ(exit_payload(id), R"({"sessionId":")" + id + R"(","exitCode":)" + std::to_string(code) + "}");
  }

  // A child killed by a signal reports no exitCode, only the session id.
  ASSERT_TRUE(spawn_pty_session(state_.pty_sessions, pty_events(events_), "signalled",
                                SessionCommand{"/bin/sh", {"-c", "kill -KILL $$"}, {}}, 80, 24));
  ASSERT_TRUE(events_->wait_for_exits("signalled", 1));
  EXPECT_EQ(exit_payload("signalled"), R"({"sessionId":"signalled"})");

  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "closed", 80, 24));
  ASSERT_TRUE(shell_answers("closed"));
  close_session(*state_.pty_sessions, "closed");
  ASSERT_TRUE(events_->wait_for_exits("closed", 1));
  EXPECT_EQ(exit_payload("closed"), R"({"sessionId":"closed"})");
}

// Twenty runs of `true`, which ends at once, check that a child exiting early leaves no entry,
// whatever the timing.
TEST_F(TerminalSessions, ChildThatEndsAtOnceLeavesNoEntryBehind) {
  for (int i = 0; i < 20; ++i) {
    const auto id = "quick" + std::to_string(i);
    ASSERT_TRUE(
        spawn_pty_session(state_.pty_sessions, pty_events(events_), id, SessionCommand{"true", {}, {}}, 80, 24));
    ASSERT_TRUE(events_->wait_for_exits(id, 1));
  }
  EXPECT_EQ(session_count(), 0u);
}

// Reopening "x" kills the old child and emits one exit for it. The new session has generation 1
// and works. Closing it then adds the second exit.
TEST_F(TerminalSessions, ReopeningAnIdReplacesTheSessionAndTheOldReaderLeavesTheNewEntry) {
  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "x", 80, 24));
  ASSERT_TRUE(shell_answers("x"));
  const pid_t old_pid = pid_of("x");

  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "x", 80, 24));
  const pid_t new_pid = pid_of("x");
  EXPECT_NE(new_pid, old_pid);
  ASSERT_TRUE(events_->wait_for_exits("x", 1));
  EXPECT_TRUE(wait_until_gone(old_pid));

  EXPECT_EQ(generation_of("x"), 1u);
  EXPECT_TRUE(shell_answers("x", 7, 8));
  EXPECT_EQ(CollectingEventSink::exits_of(events_->events(), "x"), 1u);

  close_session(*state_.pty_sessions, "x");
  ASSERT_TRUE(events_->wait_for_exits("x", 2));
  EXPECT_TRUE(wait_until_gone(new_pid));
}

TEST_F(TerminalSessions, KillingAllSessionsEndsEveryChildAndEveryReader) {
  std::vector<pid_t> pids;
  for (const auto* id : {"a", "b", "c"}) {
    ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), id, 80, 24));
    pids.push_back(pid_of(id));
  }
  ASSERT_TRUE(shell_answers("c"));

  kill_all_sessions(*state_.pty_sessions);
  EXPECT_EQ(session_count(), 0u);
  for (const auto* id : {"a", "b", "c"}) {
    EXPECT_TRUE(events_->wait_for_exits(id, 1)) << id;
  }
  for (const pid_t pid : pids) EXPECT_TRUE(wait_until_gone(pid));
  // Generations go on counting after the map was emptied.
  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "a", 80, 24));
  // a, b and c took generations 0, 1 and 2, so the next opening gets 3. The counter is shared
  // across ids and is not reset when the map is emptied.
  EXPECT_EQ(generation_of("a"), 3u);
}

// An opening that spawns later (a cluster's shell after kubectl) starts nothing, and tells no
// exit, when its id was closed, opened again or swept away with every session meanwhile; a newer
// hold of the id outlives the older one it replaced.
TEST_F(TerminalSessions, AHeldIdTakenAwayMeanwhileStartsNothing) {
  // A HeldSessionId reserves an id for a spawn made later. The spawn fails with this message once
  // the hold has been lost.
  const SessionCommand shell{"/bin/sh", {"-i"}, {}};
  const std::string gone = "terminal error: session x was closed before it started";
  const auto spawn = [&](HeldSessionId& hold) { return hold.spawn(pty_events(events_), shell, 80, 24); };

  HeldSessionId closed(state_.pty_sessions, "x");
  EXPECT_TRUE(closed.held());
  // Closing the held id drops the hold, even though no session exists under it yet.
  close_session(*state_.pty_sessions, "x");
  EXPECT_FALSE(closed.held());
  EXPECT_EQ(spawn(closed).error().text(), gone);

  HeldSessionId swept(state_.pty_sessions, "x");
  EXPECT_FALSE(swept.all_sessions_ended_since());
  // kill_all_sessions is seen by the hold through all_sessions_ended_since, and its spawn then
  // fails.
  kill_all_sessions(*state_.pty_sessions);
  EXPECT_TRUE(swept.all_sessions_ended_since());
  EXPECT_EQ(spawn(swept).error().text(), gone);
  EXPECT_EQ(session_count(), 0u);

  {
    // A second hold on the same id supersedes the first. When both leave scope, only the newer
    // hold's session remains, as shell_answers below shows.
    HeldSessionId replaced(state_.pty_sessions, "x");
    HeldSessionId newer(state_.pty_sessions, "x");
    EXPECT_FALSE(replaced.held());
    EXPECT_EQ(spawn(replaced).error().text(), gone);
    // The older hold, used or dropped, leaves the newer one alone.
    ASSERT_TRUE(spawn(newer));
  }
  ASSERT_TRUE(shell_answers("x"));

  HeldSessionId outdone(state_.pty_sessions, "y");
  // A direct opening of "y" also supersedes the earlier hold.
  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "y", 80, 24));
  EXPECT_EQ(spawn(outdone).error().text(), "terminal error: session y was closed before it started");
  EXPECT_TRUE(shell_answers("y"));
  // Refused held spawns emit no exit, and the live sessions have not ended.
  EXPECT_EQ(CollectingEventSink::exits_of(events_->events(), "x"), 0u);
  EXPECT_EQ(CollectingEventSink::exits_of(events_->events(), "y"), 0u);
}

TEST_F(TerminalSessions, PastingIntoAChildThatDoesNotReadNeverBlocks) {
  ASSERT_TRUE(open_script("sleepy", "echo ready; exec sleep 100"));
  ASSERT_TRUE(events_->wait_for_output("sleepy", "ready"));

  // 8 << 20 is 8,388,608 bytes, written to a child that never reads. The test asserts the writes
  // and the resize return within kEventTimeout and succeed.
  const std::string paste(8 << 20, 'p');
  auto writes = std::async(std::launch::async, [&] {
    return write_to_session(*state_.pty_sessions, "sleepy", paste).has_value() &&
           write_to_session(*state_.pty_sessions, "sleepy", "more\n").has_value() &&
           resize_session("sleepy", 90, 30, *state_.pty_sessions).has_value();
  });
  ASSERT_EQ(writes.wait_for(kEventTimeout), std::future_status::ready) << "pty_write blocked";
  EXPECT_TRUE(writes.get());

  const pid_t pid = pid_of("sleepy");
  close_session(*state_.pty_sessions, "sleepy");
  EXPECT_TRUE(events_->wait_for_exits("sleepy", 1));
  EXPECT_TRUE(wait_until_gone(pid));
}

TEST_F(TerminalSessions, ExitArrivesWhenAJobOutsideTheGroupStillHoldsTheTerminal) {
  // The setsid'd sleep runs in its own session but keeps the terminal open. The script prints its
  // pid between "pid " and " end".
  ASSERT_TRUE(open_script("held", "setsid sleep 100 & echo \"pid $! end\"; exec sleep 200"));
  ASSERT_TRUE(events_->wait_for_output("held", " end"));
  // substr(4) skips "pid " so the stream reads the escaped pid.
  std::istringstream words(CollectingEventSink::output_of(events_->events(), "held").substr(4));
  pid_t escaped = 0;
  words >> escaped;
  const pid_t pid = pid_of("held");

  close_session(*state_.pty_sessions, "held");
  EXPECT_TRUE(events_->wait_for_exits("held", 1));
  EXPECT_TRUE(wait_until_gone(pid));
  ::kill(escaped, SIGKILL);
  EXPECT_TRUE(testing::wait_until_dead(escaped));
}

TEST_F(TerminalSessions, InvalidUtf8OutputArrivesWithReplacementCharacters) {
  // \377 is invalid, and \342\202 followed by 'c' is a cut-off sequence, so each becomes one
  // replacement. The terminal turns the newline into "\r\n".
  ASSERT_TRUE(open_script("bytes", "printf 'a\\377b\\342\\202c\\n'"));
  ASSERT_TRUE(events_->wait_for_exits("bytes", 1));
  EXPECT_EQ(CollectingEventSink::output_of(events_->events(), "bytes"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\r\n");
}

TEST_F(TerminalSessions, ACharacterSplitBetweenTwoReadsArrivesWhole) {
  // The pause makes the reader see the lead byte alone; output that ends inside a character
  // still shows it, as a replacement.
  ASSERT_TRUE(open_script("split", "printf 'a\\320'; sleep 0.3; printf '\\226b'; sleep 0.3; printf '\\342\\202'"));
  ASSERT_TRUE(events_->wait_for_exits("split", 1));
  // The lead byte \320 and \226 arrive in separate reads but come out as the one character D0 96.
  // The trailing \342\202 never completes and becomes one replacement.
  EXPECT_EQ(CollectingEventSink::output_of(events_->events(), "split"), "a\xD0\x96" "b\xEF\xBF\xBD");
}

TEST_F(TerminalSessions, InputIsWrittenByteForByteNulIncluded) {
  // raw -echo makes the terminal pass the four bytes to head unchanged and not echo them. od then
  // prints them in hex.
  ASSERT_TRUE(open_script("raw", "stty raw -echo; echo ready; head -c 4 | od -An -tx1"));
  ASSERT_TRUE(events_->wait_for_output("raw", "ready"));
  ASSERT_TRUE(write_to_session(*state_.pty_sessions, "raw", std::string("a\0b\xff", 4)));
  ASSERT_TRUE(events_->wait_for_exits("raw", 1));
  EXPECT_NE(CollectingEventSink::output_of(events_->events(), "raw").find("61 00 62 ff"), std::string::npos);
}

// Each failed spawn under "f" still removes the running session "f", which is why its old pid
// exits.
TEST_F(TerminalSessions, FailedOpeningIsATerminalErrorAndLeavesNoSessionUnderTheId) {
  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "f", 80, 24));
  const pid_t old_pid = pid_of("f");

  struct Case {
    const char* name;
    SessionCommand command;
    std::string error;
  };
  const Case cases[] = {
      {"missing program", {"tessak-no-such-shell", {"-i"}, {}},
       "terminal error: failed to start tessak-no-such-shell: No such file or directory (os error 2)"},
      {"NUL in an argument", {"/bin/sh", {"-c", std::string("echo a\0b", 8)}, {}},
       "terminal error: a value for the session contains a NUL byte"},
      {"NUL in the environment", {"/bin/sh", {}, {{"KUBECONFIG", std::string("x\0y", 3)}}},
       "terminal error: a value for the session contains a NUL byte"},
  };
  for (const auto& c : cases) {
    const auto opened = spawn_pty_session(state_.pty_sessions, pty_events(events_), "f", c.command, 80, 24);
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error().text(), c.error) << c.name;
    EXPECT_EQ(session_count(), 0u) << c.name;
  }
  EXPECT_TRUE(events_->wait_for_exits("f", 1));
  EXPECT_TRUE(wait_until_gone(old_pid));

  // A failed spawn still used up its generation.
  ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), "f", 80, 24));
  // The first open took 0 and the three failed spawns took 1, 2 and 3, so this one gets 4.
  EXPECT_EQ(generation_of("f"), 4u);
}

TEST_F(TerminalSessions, ZshGetsEmacsKeysOnlyWhenTheShellIsNamedZsh) {
  // The fake shell reads one line and prints it back. For a shell named exactly "zsh", that first
  // line is the "bindkey -e && clear" the opening types.
  const auto fake_zsh_body =
      "#!/bin/sh\nstty -echo; IFS= read -r line; printf 'got[%s]\\n' \"$line\"\n";
  struct Case {
    const char* name;
    std::string expected_first_line;
  };
  const Case cases[] = {
      {"zsh", "got[bindkey -e && clear]"},
      {"zsh5", "got[typed]"},
      {"zsh.old", "got[typed]"},
  };
  for (const auto& c : cases) {
    const auto shell = testing::write_script(home_, std::string("shells/") + c.name, fake_zsh_body);
    testing::ScopedEnv shell_env;
    shell_env.set("SHELL", shell.string());
    const std::string id = std::string("shell-") + c.name;
    ASSERT_TRUE(open_local_session(state_.pty_sessions, pty_events(events_), id, 80, 24)) << c.name;
    // Other names get nothing typed, so the test types "typed" itself, ending it with a carriage
    // return.
    if (std::string(c.name) != "zsh") {
      ASSERT_TRUE(write_to_session(*state_.pty_sessions, id, "typed\r"));
    }
    ASSERT_TRUE(events_->wait_for_exits(id, 1)) << c.name;
    EXPECT_NE(CollectingEventSink::output_of(events_->events(), id).find(c.expected_first_line), std::string::npos)
        << c.name << ": " << CollectingEventSink::output_of(events_->events(), id);
  }
}

// A SHELL pointing at no file fails the opening with the OS error and leaves no session.
TEST_F(TerminalSessions, MissingShellIsATerminalError) {
  testing::ScopedEnv shell_env;
    shell_env.set("SHELL", "/nonexistent/shell");
    const auto opened = open_local_session(state_.pty_sessions, pty_events(events_), "m", 80, 24);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(),
              "terminal error: failed to start /nonexistent/shell: No such file or directory (os error 2)");
    EXPECT_EQ(session_count(), 0u);
}

}  // namespace
}  // namespace tessak
