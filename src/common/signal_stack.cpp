/*
 * Installs an alternate signal stack for the calling thread on its first call and removes it when
 * the thread ends. ensure_signal_stack builds a thread_local ThreadSignalStack: its constructor
 * maps the memory and registers it with sigaltstack, and its destructor disables and unmaps the
 * stack only if the constructor installed it.
 */
#include "common/signal_stack.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>

namespace tessak {
namespace {

// Room for the handler's frames, well above what the system names as the least.
constexpr std::size_t kSignalStackBytes = 64 * 1024;

class ThreadSignalStack {
 public:
  ThreadSignalStack() noexcept {
    stack_t current{};
    // A thread that already has an enabled alternate stack keeps it. memory_ stays null, so the
    // destructor leaves that stack alone.
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    const long least = ::sysconf(_SC_MINSIGSTKSZ);
    // The size is four times the system minimum or 64 KiB, whichever is larger. A minimum of 2048
    // gives 8192, so 65536 is used; a failing or non-positive sysconf also gives 65536.
    const std::size_t size = std::max(kSignalStackBytes, least > 0 ? 4 * static_cast<std::size_t>(least) : 0);
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) != 0) {
      ::munmap(memory, size);
      return;
    }
    memory_ = memory;
    size_ = size;
  }

  ~ThreadSignalStack() {
    if (memory_ == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory_, size_);
  }

  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

 private:
  void* memory_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

void ensure_signal_stack() noexcept {
  thread_local const ThreadSignalStack stack;
  (void)stack;
}

}  // namespace tessak
