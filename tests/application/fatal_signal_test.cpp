#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "application/crash_report.hpp"
#include "common/files.hpp"
#include "common/json/read.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using testing::TempDir;

// Under AddressSanitizer the sanitizer installs its own handlers for fatal signals and
// reports there; the program's own crash path is checked in the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerOwnsFatalSignals = true;
#else
constexpr bool kSanitizerOwnsFatalSignals = false;
#endif

struct ChildEnd {
  bool timed_out = false;
  int exit_code = -1;    // when it exited
  int end_signal = 0;    // when a signal ended it
  std::string error_output;
};

// Starts the crash child in a home of its own and waits at most `limit` for it to end.
// `error_fd` replaces its standard error when given; else what it writes there is kept.
ChildEnd run_crash_child(const char* mode, const TempDir& home, std::chrono::seconds limit, int error_fd = -1) {
  int error_pipe[2] = {-1, -1};
  if (error_fd < 0) {
    EXPECT_EQ(::pipe2(error_pipe, O_CLOEXEC), 0);
    error_fd = error_pipe[1];
  }
  const std::string home_entry = "HOME=" + home.path().string();
  const std::string data_entry = "XDG_DATA_HOME=" + (home.path() / "data").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(error_fd, STDERR_FILENO);
    char* argv[] = {const_cast<char*>(TESSAK_CRASH_CHILD_PATH), const_cast<char*>(mode), nullptr};
    char* envp[] = {const_cast<char*>(home_entry.c_str()), const_cast<char*>(data_entry.c_str()), nullptr};
    ::execve(TESSAK_CRASH_CHILD_PATH, argv, envp);
    ::_exit(127);
  }
  if (error_pipe[1] >= 0) ::close(error_pipe[1]);

  ChildEnd end;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      end.timed_out = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!end.timed_out && WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  if (!end.timed_out && WIFSIGNALED(status)) end.end_signal = WTERMSIG(status);
  if (error_pipe[0] >= 0) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(error_pipe[0], buffer, sizeof buffer)) > 0) end.error_output.append(buffer, got);
    ::close(error_pipe[0]);
  }
  return end;
}

std::filesystem::path report_path(const TempDir& home) { return home.path() / "data" / "Tessak" / "crash-last.json"; }

TEST(FatalSignal, AFaultLeavesItsLineAndReportAndEndsTheProcess) {
  if (kSanitizerOwnsFatalSignals) GTEST_SKIP() << "the sanitizer handles fatal signals";
  // The second case faults while every allocation would wait for ever, as it would on the
  // allocator's lock held by the faulting thread: the handler must not allocate. In the third
  // a worker thread's own stack is used up: the handler runs on that thread's alternate stack.
  for (const char* mode : {"segv", "segv-holding-malloc", "overflow-on-worker"}) {
    SCOPED_TRACE(mode);
    TempDir home;
    const auto end = run_crash_child(mode, home, std::chrono::seconds(20));
    if (end.exit_code == 3) GTEST_SKIP() << "sanitizers bring their own allocator";
    ASSERT_FALSE(end.timed_out);
    EXPECT_EQ(end.exit_code, 128 + SIGSEGV);
    EXPECT_EQ(end.error_output, "[tessak] PANIC at unknown location: fatal signal 11 (Segmentation fault)\n");

    const auto text = read_file_text(report_path(home));
    ASSERT_TRUE(text) << text.error().text();
    const auto report = json::read_text<CrashReport>(*text);
    ASSERT_TRUE(report) << *text;
    EXPECT_TRUE(std::regex_match(report->at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
        << report->at;
    EXPECT_EQ(report->version, "1.0.0");
    EXPECT_EQ(report->os, "linux");
    EXPECT_EQ(report->location, "unknown location");
    EXPECT_EQ(report->message, "fatal signal 11 (Segmentation fault)");
    EXPECT_TRUE(text->starts_with("{\n  \"at\": \"")) << *text;
    // Only the report is left: its temporary file was renamed over it.
    const std::filesystem::directory_iterator folder(report_path(home).parent_path());
    EXPECT_EQ(std::distance(folder, std::filesystem::directory_iterator{}), 1);
  }
}

TEST(FatalSignal, ACopyOfTheProcessEndsByTheSignalsDefaultAction) {
  if (kSanitizerOwnsFatalSignals) GTEST_SKIP() << "the sanitizer handles fatal signals";
  // The copy that makes the core dump is orphaned when the crashed process ends: as the
  // subreaper of this process, the test receives it and sees how it ended.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  TempDir home;
  const auto end = run_crash_child("segv", home, std::chrono::seconds(20));
  ASSERT_FALSE(end.timed_out);
  EXPECT_EQ(end.exit_code, 128 + SIGSEGV);
  int status = 0;
  pid_t copy = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((copy = ::waitpid(-1, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_GT(copy, 0) << "no copy of the crashed process ended";
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

TEST(FatalSignal, AHandlerThatBlocksIsEndedByTheAlarm) {
  if (kSanitizerOwnsFatalSignals) GTEST_SKIP() << "the sanitizer handles fatal signals";
  // A standard error that nobody reads and that is full: the handler's first write blocks.
  int full[2];
  ASSERT_EQ(::pipe2(full, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string filler(4096, 'x');
  while (::write(full[1], filler.data(), filler.size()) > 0) {
  }
  ASSERT_EQ(::fcntl(full[1], F_SETFL, 0), 0);

  TempDir home;
  const auto started = std::chrono::steady_clock::now();
  const auto end = run_crash_child("segv", home, std::chrono::seconds(30), full[1]);
  ::close(full[0]);
  ::close(full[1]);
  ASSERT_FALSE(end.timed_out);
  EXPECT_EQ(end.end_signal, SIGALRM);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

}  // namespace
}  // namespace tessak
