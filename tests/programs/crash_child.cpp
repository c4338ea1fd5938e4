// Faults on purpose, after start-up's panic hook is installed, so that the tests can watch
// the fatal-signal path from outside: `tessak-crash-child segv`,
// `tessak-crash-child segv-holding-malloc` or `tessak-crash-child overflow-on-worker` (a stack
// overflow on one of the runtime's worker threads).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "application/panic_hook.hpp"
#include "application/runtime.hpp"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define TESSAK_CRASH_CHILD_OWNS_MALLOC 1

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);

namespace {
// Stands for the allocator's lock held by the faulting thread: once set, every allocation
// waits for ever, as it would on that lock.
std::atomic<bool> g_allocator_held{false};

void wait_if_held() {
  if (g_allocator_held.load()) {
    for (;;) ::pause();
  }
}
}  // namespace

// The program's own allocator entry points take the place of the C library's for every
// library in the process; they pass through until the lock is "held".
extern "C" void* malloc(std::size_t size) {
  wait_if_held();
  return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
  wait_if_held();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* memory, std::size_t size) {
  wait_if_held();
  return __libc_realloc(memory, size);
}
#endif

namespace {

std::atomic<bool> g_keep_recursing{true};

// Uses up the stack of the thread it runs on: every frame keeps a buffer that the compiler can
// neither drop nor turn into a loop.
int overflow_stack(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (!g_keep_recursing.load()) return frame[0];
  return overflow_stack(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string_view mode = argv[1];
  tessak::install_panic_hook();
  if (mode == "segv-holding-malloc") {
#ifdef TESSAK_CRASH_CHILD_OWNS_MALLOC
    g_allocator_held.store(true);
#else
    return 3;  // sanitizers bring their own allocator
#endif
  } else if (mode == "overflow-on-worker") {
    tessak::Runtime runtime;
    runtime.spawn([] { (void)overflow_stack(0); });
    for (;;) ::pause();
  } else if (mode != "segv") {
    return 2;
  }
  // A volatile store through a pointer read from volatile memory: the compiler can neither
  // see the null nor drop the store that faults.
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
