#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/unique_fd.hpp"

namespace tessak::pty {

// What to run on the child side of a pseudo-terminal.
struct ChildSpec {
  // A path, or a bare name looked up on the PATH of `environment`.
  std::string program;
  std::vector<std::string> arguments;
  // The child's whole environment as NAME=value entries.
  std::vector<std::string> environment;
  // Where the child starts; the caller's working folder when absent.
  std::optional<std::string> working_directory;
};

// A started child: the leader of its own session and process group, with the pseudo-terminal
// as its controlling terminal. Released unreaped, it kills its process group and reaps it, so
// that no failure path leaves a zombie or a stray process behind.
class ChildProcess {
 public:
  ChildProcess(pid_t pid, UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Readable once the child has exited; -1 where the kernel offers no process descriptors.
  int pidfd() const { return pidfd_.get(); }

  // Signals every process of the child's group. Safe until `reap`, because an unreaped leader
  // keeps its group's number from being reused.
  void signal_group(int signal) const;
  // Waits for this one child only, so that other owners of child processes (GLib's child
  // watches) keep their own. The exit code when the child exited on its own accord; nothing
  // when a signal ended it or it was reaped before.
  std::optional<int> reap();

 private:
  pid_t pid_ = -1;
  UniqueFd pidfd_;
  bool reaped_ = false;
};

// Starts `spec` with `slave_fd` as its controlling terminal and standard streams. A program
// that cannot be found or executed, a working folder that cannot be entered and a value with
// a NUL byte are terminal errors; the child never runs on after such a failure.
Result<ChildProcess> spawn_child(const ChildSpec& spec, int slave_fd);

}  // namespace tessak::pty
