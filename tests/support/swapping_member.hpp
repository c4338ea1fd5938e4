#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/lock_holder.hpp"

namespace tessak::testing {

// Another member of a team folder: a process of another user (a test run as root) that keeps
// exchanging a folder with a link of its own to `target`, each exchange one rename, as fast as it
// can, until the test lets go. Whatever the program looks at and whatever it then uses may each
// meet either one. The folder's parent must be writable by that user, without the sticky bit.
class SwappingMember {
 public:
  SwappingMember(const std::filesystem::path& folder, const std::filesystem::path& target,
                 ProcessUser as = {65534, 65534})
      : folder_(folder), planted_(folder.string() + ".planted") {
    void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) throw std::runtime_error("mmap");
    exchanges_ = new (shared) std::atomic<long>(0);
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      // Straight to the kernel, as the lock holder does: a sanitizer's wrappers may wait for a lock
      // another thread of the test held at the fork.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != ready[1]) ::syscall(SYS_close, fd);
      }
      if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, as.gid, as.gid, as.gid) != 0 ||
          ::syscall(SYS_setresuid, as.uid, as.uid, as.uid) != 0 ||
          ::syscall(SYS_symlinkat, target.c_str(), AT_FDCWD, planted_.c_str()) != 0) {
        ::syscall(SYS_exit_group, 1);
      }
      bool told = false;
      while (true) {
        if (::syscall(SYS_renameat2, AT_FDCWD, folder_.c_str(), AT_FDCWD, planted_.c_str(), RENAME_EXCHANGE) == 0) {
          exchanges_->fetch_add(1, std::memory_order_relaxed);
          if (!told) told = ::syscall(SYS_write, ready[1], "r", 1) == 1;
        }
        // Leaves the program's threads a share of a small machine's cores.
        ::syscall(SYS_sched_yield);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    const auto got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    if (got != 1) {
      stop();
      throw std::runtime_error("the other member could not exchange " + folder_.string());
    }
  }
  ~SwappingMember() {
    stop();
    ::munmap(exchanges_, sizeof(std::atomic<long>));
  }
  SwappingMember(const SwappingMember&) = delete;
  SwappingMember& operator=(const SwappingMember&) = delete;

  // The member stops; the folder is back at its name and the link goes.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    put_folder_back();
    ::unlink(planted_.c_str());
  }

  // The member holds still, the folder back at its name, until resume(): for a step that only
  // brings the program back to where the next round of the race starts, and must not fail on it.
  void pause() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGSTOP);
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
    put_folder_back();
  }
  void resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
  }

  long exchanges() const { return exchanges_->load(std::memory_order_relaxed); }

 private:
  void put_folder_back() {
    struct stat at_name {};
    if (::lstat(folder_.c_str(), &at_name) == 0 && S_ISLNK(at_name.st_mode)) {
      ::syscall(SYS_renameat2, AT_FDCWD, folder_.c_str(), AT_FDCWD, planted_.c_str(), RENAME_EXCHANGE);
    }
  }

  std::filesystem::path folder_;
  std::filesystem::path planted_;
  std::atomic<long>* exchanges_ = nullptr;
  pid_t pid_ = -1;
};

}  // namespace tessak::testing
