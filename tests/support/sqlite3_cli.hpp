#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace tessak::testing {

// What the sqlite3 program prints for `sql` on the database file, run as a process of its own:
// another program writing the file, with its own locks and its own view of the shared memory.
// A failure appends "[sqlite3 failed]" (its messages go to the test's standard error).
inline std::string sqlite3_cli(const std::filesystem::path& database, const std::string& sql) {
  std::string program;
  const char* search = std::getenv("PATH");
  for (std::string_view rest = search ? search : "/usr/bin:/bin"; program.empty() && !rest.empty();) {
    const auto colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / "sqlite3";
    if (::access(candidate.c_str(), X_OK) == 0) program = candidate.string();
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  if (program.empty()) return "[no sqlite3 program on PATH]";
  std::vector<std::string> args{program, "-bail", "-cmd", ".timeout 5000", database.string(), sql};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return "[pipe failed]";
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Straight to the kernel: after a fork of a threaded process, a sanitizer's wrappers of
    // these calls may wait for a lock another thread held at the fork.
    ::syscall(SYS_dup3, out[1], STDOUT_FILENO, 0);
    ::syscall(SYS_execve, argv[0], argv.data(), environ);
    ::syscall(SYS_exit_group, 127);
  }
  ::close(out[1]);
  std::string printed;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = -1;
  while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) printed += "[sqlite3 failed]";
  return printed;
}

}  // namespace tessak::testing
