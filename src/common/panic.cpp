/*
 * Routes every panic through one process-wide hook held in an atomic, then aborts; a per-thread
 * flag stops a panic raised inside the hook from running the hook again.
 */
#include "common/panic.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

namespace tessak {
namespace {

std::atomic<PanicHook> g_hook{&default_panic_hook};
thread_local bool t_panicking = false;

}  // namespace

void default_panic_hook(const PanicInfo& info) {
  const std::string line = fmt::format("panicked at {}:\n{}\n", info.location.value_or("unknown location"), info.message);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// A null hook installs the default one instead, so the loaded hook is never null.
PanicHook set_panic_hook(PanicHook hook) { return g_hook.exchange(hook ? hook : &default_panic_hook); }

std::string panic_location(const std::source_location& where) {
  std::string_view file = where.file_name();
  // "/build/tree/src/app/a.cpp" becomes "src/app/a.cpp"; the last "/src/" in the name is the one
  // cut at.
  if (const auto at = file.rfind("/src/"); at != std::string_view::npos) file.remove_prefix(at + 1);
  return fmt::format("{}:{}:{}", file, where.line(), where.column());
}

void panic(std::string message, std::source_location where) {
  panic_with(PanicInfo{std::move(message), panic_location(where)});
}

void panic_with(const PanicInfo& info) {
  // A panic inside the hook must not run the hook again.
  if (!t_panicking) {
    t_panicking = true;
    g_hook.load()(info);
  }
  // Reached whether or not the hook ran, so a nested panic still ends the process.
  std::abort();
}

}  // namespace tessak
