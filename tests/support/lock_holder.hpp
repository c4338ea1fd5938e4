#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace tessak::testing {

// Another process that takes the advisory lock (flock) on a file and keeps it until the test
// lets go: as the program sees a process of its installation that was stopped, or hangs, while
// it holds the lock. Made once the child holds the lock. Given a user (a test run as root), the
// child runs as that user and group: another member's installation on a shared folder.
struct ProcessUser {
  uid_t uid;
  gid_t gid;
};

class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& file, std::optional<ProcessUser> as = std::nullopt) {
    int held[2];
    int release[2];
    if (::pipe(held) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      // Straight to the kernel: after a fork of a threaded process, a sanitizer's wrappers of
      // these calls may wait for a lock another thread held at the fork. No descriptor of the
      // test (a test host's pipes) stays open in the child.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != held[1] && fd != release[0]) ::syscall(SYS_close, fd);
      }
      if (as && (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, as->gid, as->gid, as->gid) != 0 ||
                 ::syscall(SYS_setresuid, as->uid, as->uid, as->uid) != 0)) {
        ::syscall(SYS_exit_group, 1);
      }
      const long lock = ::syscall(SYS_openat, AT_FDCWD, file.c_str(), O_RDWR | O_CREAT, 0600);
      if (lock < 0 || ::syscall(SYS_flock, lock, LOCK_EX) != 0) ::syscall(SYS_exit_group, 1);
      ::syscall(SYS_write, held[1], "h", 1);
      char ignored;
      // Until the test closes its end, or ends.
      ::syscall(SYS_read, release[0], &ignored, 1);
      ::syscall(SYS_exit_group, 0);
      __builtin_unreachable();
    }
    ::close(held[1]);
    ::close(release[0]);
    release_ = release[1];
    char byte = 0;
    const auto got = ::read(held[0], &byte, 1);
    ::close(held[0]);
    struct stat info {};
    if (got != 1 || ::stat(file.c_str(), &info) != 0) {
      let_go();
      throw std::runtime_error("the child could not take the lock on " + file.string());
    }
    inode_ = info.st_ino;
  }
  ~LockHolder() { let_go(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Waits until the process `pid` waits for this lock, as the kernel's table of locks shows it;
  // false when it does not within `timeout`.
  bool wait_for_waiter(pid_t pid, std::chrono::milliseconds timeout) const {
    const std::string waiting = "-> FLOCK";
    const std::string by = " " + std::to_string(pid) + " ";
    const std::string on = ":" + std::to_string(inode_) + " ";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream locks("/proc/locks");
      for (std::string line; std::getline(locks, line);) {
        if (line.find(waiting) != std::string::npos && line.find(by) != std::string::npos &&
            line.find(on) != std::string::npos)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // The child lets go of the lock and ends.
  void let_go() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  ino_t inode_ = 0;
};

}  // namespace tessak::testing
