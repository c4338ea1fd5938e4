// tessak-label: threaded

#include "platform/pty/pty_process.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <future>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "terminal/terminal_test_support.hpp"

namespace tessak::pty {
namespace {

using tessak::testing::kEventTimeout;
using tessak::testing::TempDir;

// Runs the script with /bin/sh -c, with PATH as the only environment variable.
ChildSpec shell_spec(const std::string& script) {
  ChildSpec spec;
  spec.program = "/bin/sh";
  spec.arguments = {"-c", script};
  spec.environment = {"PATH=/usr/bin:/bin"};
  return spec;
}

// Reads until `text` shows up or the output ends; everything read so far.
std::string read_until(PtyProcess& process, const std::string& text) {
  // Stops once text appears or read returns 0, so the result may run past text or, if output
  // ended, lack it.
  std::string seen;
  std::array<char, 8192> buffer;
  while (seen.find(text) == std::string::npos) {
    const auto got = process.read(buffer);
    if (got == 0) break;
    seen.append(buffer.data(), got);
  }
  return seen;
}

// Reads until read returns 0, which marks the end of the output.
std::string read_to_end(PtyProcess& process) {
  std::string seen;
  std::array<char, 8192> buffer;
  while (const auto got = process.read(buffer)) seen.append(buffer.data(), got);
  return seen;
}

// stty size prints rows then columns, so WindowSize{33, 101} shows as "33 101", and tty shows a
// /dev/pts name.
TEST(PtyProcess, RunsTheChildOnTheTerminalAtTheGivenSize) {
  auto process = PtyProcess::start(shell_spec("stty size; tty; echo done"), WindowSize{33, 101});
  ASSERT_TRUE(process) << process.error().text();
  const auto output = read_to_end(**process);
  EXPECT_NE(output.find("33 101"), std::string::npos) << output;
  EXPECT_NE(output.find("/dev/pts/"), std::string::npos) << output;
  (*process)->wait_and_reap();
  // After wait_and_reap the child's pid must no longer exist.
  EXPECT_TRUE(tessak::testing::wait_until_gone((*process)->pid()));
}

TEST(PtyProcess, ChildLeadsItsOwnSessionWithTheTerminalAsControllingTerminal) {
  // $$ is the session id and the foreground group of the controlling terminal.
  auto process = PtyProcess::start(shell_spec("echo \"S$(ps -o sid= -p $$ | tr -d ' ')/$$/$(ps -o tpgid= -p $$ | tr -d ' ')\""),
                                   WindowSize{24, 80});
  ASSERT_TRUE(process) << process.error().text();
  // The shell is the child itself, so $$ is its pid, and the printed S<sid>/<pid>/<tpgid> must
  // hold the same number three times.
  const auto pid = std::to_string((*process)->pid());
  const auto output = read_to_end(**process);
  EXPECT_NE(output.find("S" + pid + "/" + pid + "/" + pid), std::string::npos) << output;
  (*process)->wait_and_reap();
}

// The dispositions are changed only around start and restored before the first assertion, so a
// failure cannot leave SIGPIPE ignored or SIGUSR1 blocked.
TEST(PtyProcess, ChildStartsWithDefaultSignalsAndAnEmptyMask) {
  // The test process ignores SIGPIPE and blocks SIGUSR1 for the spawn; neither may leak.
  struct sigaction ignore{};
  struct sigaction previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr);

  // grep reads its own status, so the masks shown are the ones the child passed on through exec.
  auto process = PtyProcess::start(shell_spec("grep -E '^Sig(Blk|Ign)' /proc/self/status"), WindowSize{24, 80});

  ::pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(process) << process.error().text();
  const auto output = read_to_end(**process);
  // Sixteen hex zeros mean no signal is blocked, and the next line means none is ignored.
  EXPECT_NE(output.find("SigBlk:\t0000000000000000"), std::string::npos) << output;
  EXPECT_NE(output.find("SigIgn:\t0000000000000000"), std::string::npos) << output;
  (*process)->wait_and_reap();
}

// Each error text is checked in full. The ChildSpec fields go program, arguments, environment,
// working folder. A failed exec in the child is reported back to start as its error.
TEST(PtyProcess, StartFailuresAreTerminalErrors) {
  TempDir dir;
  const auto not_executable = tessak::testing::write_script(dir, "garbage", "\x7f" "ELF-not-really");
  struct Case {
    const char* name;
    ChildSpec spec;
    std::string error;
  };
  const Case cases[] = {
      {"missing program", ChildSpec{"tessak-no-such-program", {}, {"PATH=" + dir.path().string()}, {}},
       "terminal error: failed to start tessak-no-such-program: No such file or directory (os error 2)"},
      {"exec format error reported through the pipe", ChildSpec{not_executable.string(), {}, {}, {}},
       "terminal error: failed to start " + not_executable.string() + ": Exec format error (os error 8)"},
      {"missing working folder", ChildSpec{"/bin/sh", {"-c", "true"}, {}, (dir.path() / "nowhere").string()},
       "terminal error: failed to enter the working folder " + (dir.path() / "nowhere").string() +
           ": No such file or directory (os error 2)"},
      {"NUL in an argument", ChildSpec{"/bin/sh", {std::string("-c\0x", 4)}, {}, {}},
       "terminal error: a value for the session contains a NUL byte"},
      {"NUL in the environment", ChildSpec{"/bin/sh", {}, {std::string("A=b\0c", 5)}, {}},
       "terminal error: a value for the session contains a NUL byte"},
  };
  for (const auto& c : cases) {
    const auto process = PtyProcess::start(c.spec, WindowSize{24, 80});
    ASSERT_FALSE(process) << c.name;
    EXPECT_EQ(process.error().text(), c.error) << c.name;
  }
  // The child that failed to exec was reaped: none is left for us to wait for.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // ECHILD shows there is no child left at all, not merely none that has exited.
  EXPECT_EQ(errno, ECHILD);
}

// The child never reads its input, so write must hold the data itself rather than block: four
// writes of 4 MiB, 16 MiB in all.
TEST(PtyProcess, WriteNeverBlocksOnAChildThatDoesNotRead) {
  auto started = PtyProcess::start(shell_spec("echo ready; exec sleep 100"), WindowSize{24, 80});
  ASSERT_TRUE(started) << started.error().text();
  auto process = *started;
  ASSERT_NE(read_until(*process, "ready").find("ready"), std::string::npos);

  // Far more than the terminal's input buffer holds.
  const std::string paste(4 << 20, 'x');
  auto writes = std::async(std::launch::async, [&] {
    for (int i = 0; i < 4; ++i) {
      if (!process->write(paste)) return false;
    }
    return true;
  });
  // Had any write blocked, the future would not be ready within kEventTimeout.
  ASSERT_EQ(writes.wait_for(kEventTimeout), std::future_status::ready) << "write blocked";
  EXPECT_TRUE(writes.get());
  EXPECT_TRUE(process->resize(WindowSize{10, 10}));

  process->terminate();
  // "ready" was read already, so after terminate no more output comes and read returns 0 instead
  // of hanging.
  EXPECT_EQ(read_to_end(*process), "");
  process->wait_and_reap();
  EXPECT_TRUE(tessak::testing::wait_until_gone(process->pid()));
}

TEST(PtyProcess, QueuedInputReachesTheChildCompleteAndInOrder) {
  // stty raw -echo passes bytes unchanged, with no echo and no newline translation, so what comes
  // back is cat's output byte for byte.
  auto started = PtyProcess::start(shell_spec("stty raw -echo; echo ready; exec cat"), WindowSize{24, 80});
  ASSERT_TRUE(started) << started.error().text();
  auto process = *started;
  const auto greeting = read_until(*process, "ready\n");
  ASSERT_NE(greeting.find("ready"), std::string::npos);

  std::string input;
  // Lines "0\n", "1\n" and so on, until at least 1 MiB, so a lost or reordered piece changes the
  // echo.
  for (int line = 0; input.size() < (1 << 20); ++line) input += std::to_string(line) + "\n";
  // Split at byte 1000 into two writes, so the order across writes is checked too.
  ASSERT_TRUE(process->write(input.substr(0, 1000)));
  ASSERT_TRUE(process->write(input.substr(1000)));

  // The greeting may already hold echoed bytes after "ready\n", which is six bytes long.
  std::string echoed = greeting.substr(greeting.find("ready\n") + 6);
  std::array<char, 8192> buffer;
  while (echoed.size() < input.size()) {
    const auto got = process->read(buffer);
    if (got == 0) break;
    echoed.append(buffer.data(), got);
  }
  // Compared with == rather than EXPECT_EQ so that a mismatch prints sizes instead of megabytes of
  // text.
  EXPECT_TRUE(echoed == input) << "echoed " << echoed.size() << " of " << input.size() << " bytes";
  process->terminate();
  process->wait_and_reap();
}

// Numbered lines, so that a lost or moved piece shows in the echo.
std::string numbered_lines(std::size_t size, const std::string& tag) {
  std::string out;
  // The result may pass size by up to one line.
  for (int line = 0; out.size() < size; ++line) out += tag + std::to_string(line) + "\n";
  return out;
}

// Everything the child echoes until `expected_size` bytes have come, or the output ends.
std::string read_echo(PtyProcess& process, std::string echoed, std::size_t expected_size) {
  std::array<char, 8192> buffer;
  while (echoed.size() < expected_size) {
    const auto got = process.read(buffer);
    if (got == 0) break;
    echoed.append(buffer.data(), got);
  }
  return echoed;
}

TEST(PtyProcess, InputWrittenWhileEarlierInputIsStillQueuedFollowsIt) {
  auto started = PtyProcess::start(shell_spec("stty raw -echo; echo ready; exec cat"), WindowSize{24, 80});
  ASSERT_TRUE(started) << started.error().text();
  auto process = *started;
  const auto greeting = read_until(*process, "ready\n");
  ASSERT_NE(greeting.find("ready\n"), std::string::npos);

  // The first write is far more than the terminal takes at once, so most of it is queued when
  // the tail arrives.
  const std::string input = numbered_lines(1 << 20, "");
  const std::string tail = "tail\n";
  // Most of this 1 MiB is still queued when the tail is written, yet the tail must come out after
  // all of it.
  ASSERT_TRUE(process->write(input));
  ASSERT_TRUE(process->write(tail));
  const auto echoed = read_echo(*process, greeting.substr(greeting.find("ready\n") + 6), input.size() + tail.size());
  EXPECT_TRUE(echoed == input + tail) << "echoed " << echoed.size() << " bytes, tail at "
                                      << echoed.find(tail) << " of " << input.size();
  process->terminate();
  process->wait_and_reap();
}

// Here 8 MiB and 8 MiB less 64 KiB are accepted. The 1 MiB third write would pass the bound and is
// refused whole, while "last" still fits and is queued after second. The echo must then be exactly
// first + second + last, so no byte of the refused write got in.
TEST(PtyProcess, QueuedInputIsBoundedAndARefusedWriteLeavesTheQueueIntact) {
  // The child stops itself before reading, so everything written waits in the queue.
  auto started =
      PtyProcess::start(shell_spec("stty raw -echo; echo ready; kill -STOP $$; exec cat"), WindowSize{24, 80});
  ASSERT_TRUE(started) << started.error().text();
  auto process = *started;
  const auto greeting = read_until(*process, "ready\n");
  ASSERT_NE(greeting.find("ready\n"), std::string::npos);
  // Waits until the child is really stopped, so it reads nothing until every write has been made.
  ASSERT_TRUE(tessak::testing::wait_until_stopped(process->pid()));

  const std::string first = numbered_lines(8 << 20, "a");
  const std::string second = numbered_lines((8 << 20) - (64 << 10), "b");
  const std::string refused = numbered_lines(1 << 20, "c");
  const std::string last = "last\n";
  ASSERT_TRUE(process->write(first));
  ASSERT_TRUE(process->write(second));
  const auto refusal = process->write(refused);
  ASSERT_FALSE(refusal);
  EXPECT_EQ(refusal.error().kind(), ErrorKind::Terminal);
  // Only the start of the message is checked; the sizes it goes on to name are not.
  EXPECT_TRUE(refusal.error().text().starts_with("terminal error: input refused: the session already holds "))
      << refusal.error().text();
  ASSERT_TRUE(process->write(last));

  ::kill(process->pid(), SIGCONT);
  const std::string expected = first + second + last;
  const auto echoed = read_echo(*process, greeting.substr(greeting.find("ready\n") + 6), expected.size());
  EXPECT_TRUE(echoed == expected) << "echoed " << echoed.size() << " of " << expected.size() << " bytes";
  process->terminate();
  process->wait_and_reap();
}

// trap '' HUP makes the shell and its background sleep ignore hangup, and $! gives the job's pid.
TEST(PtyProcess, TerminateEndsBackgroundJobsThatIgnoreHangup) {
  // The job inherits the ignored hangup, so only a kill of the whole group ends it.
  auto started = PtyProcess::start(shell_spec("trap '' HUP; sleep 100 & echo \"job $! end\"; exec sleep 200"),
                                   WindowSize{24, 80});
  ASSERT_TRUE(started) << started.error().text();
  auto process = *started;
  const auto output = read_until(*process, " end");
  const auto at = output.find("job ");
  ASSERT_NE(at, std::string::npos) << output;
  // stoi reads the digits after "job " and stops at the space before "end".
  const pid_t job = std::stoi(output.substr(at + 4));

  process->terminate();
  process->wait_and_reap();
  EXPECT_TRUE(tessak::testing::wait_until_gone(process->pid()));
  const bool ended = tessak::testing::wait_until_dead(job);
  EXPECT_TRUE(ended);
  // Kills the job if it survived, so it does not outlive the test.
  if (!ended) ::kill(job, SIGKILL);
}

TEST(PtyProcess, TerminateEndsTheReaderAndTheGroupEvenWhenAnotherSessionHoldsTheTerminal) {
  // The escaped job is in a session of its own: the group kill cannot reach it, and it keeps
  // the terminal open, yet the reader must end.
  auto started = PtyProcess::start(
      shell_spec("setsid sleep 100 & e=$!; sleep 100 & echo \"pids $e $! end\"; exec sleep 200"), WindowSize{24, 80});
  ASSERT_TRUE(started) << started.error().text();
  auto process = *started;
  const auto output = read_until(*process, " end");
  const auto at = output.find("pids ");
  ASSERT_NE(at, std::string::npos) << output;
  // The first pid is the setsid job ($e) in its own session, the second the job in the child's
  // group ($!).
  std::istringstream pids(output.substr(at + 5));
  pid_t escaped = 0;
  pid_t grouped = 0;
  pids >> escaped >> grouped;

  process->terminate();
  // read must return 0 even though the escaped job still holds the terminal open.
  EXPECT_EQ(read_to_end(*process), "");
  process->wait_and_reap();
  EXPECT_TRUE(tessak::testing::wait_until_gone(process->pid()));
  // The job in the child's group must die from terminate, unlike the escaped one.
  EXPECT_TRUE(tessak::testing::wait_until_dead(grouped));

  ::kill(escaped, SIGKILL);
  // The escaped job is outside the group kill, so the test ends it itself.
  EXPECT_TRUE(tessak::testing::wait_until_dead(escaped));
}

// The loop ignores hangup, so terminate must end it by some means other than SIGHUP; the test only
// shows the child is gone.
TEST(PtyProcess, TerminateEndsAChildThatIgnoresHangup) {
  auto started = PtyProcess::start(shell_spec("trap '' HUP; echo ready; while :; do sleep 1; done"), WindowSize{24, 80});
  ASSERT_TRUE(started) << started.error().text();
  auto process = *started;
  ASSERT_NE(read_until(*process, "ready").find("ready"), std::string::npos);
  process->terminate();
  process->wait_and_reap();
  EXPECT_TRUE(tessak::testing::wait_until_gone(process->pid()));
}

}  // namespace
}  // namespace tessak::pty
