#include "application/panic_hook.hpp"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#include <fmt/format.h>

#include "application/crash_report.hpp"

namespace tessak {
namespace {

// The hook write_crash_report hands the panic to once its own work is done.
std::atomic<PanicHook> g_previous_hook{&default_panic_hook};

[[noreturn]] void on_terminate() {
  std::string message = "terminate called without an active exception";
  if (const auto current = std::current_exception()) {
    message = "<non-string panic payload>";
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (const std::string& text) {
      message = text;
    } catch (const char* text) {
      message = text ? text : message;
    } catch (...) {
    }
  }
  panic_with(PanicInfo{std::move(message), std::nullopt});
}

// Best effort: the hook is not async-signal-safe, but the process is lost anyway and a report
// is worth the try. The default action comes back first, so a second fault ends it at once.
void on_fatal_signal(int signal_number) {
  std::signal(SIGSEGV, SIG_DFL);
  std::signal(SIGBUS, SIG_DFL);
  std::signal(SIGILL, SIG_DFL);
  std::signal(SIGFPE, SIG_DFL);
  panic_with(PanicInfo{fmt::format("fatal signal {} ({})", signal_number, strsignal(signal_number)), std::nullopt});
}

void install_signal_handlers() {
  // An overflowed stack leaves no room for the handler; it runs on a stack of its own.
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = &on_fatal_signal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(signal_number, &action, nullptr);
}

}  // namespace

void write_crash_report(const PanicInfo& info) {
  try {
    const std::string location = info.location.value_or("unknown location");
    const std::string line = fmt::format("[tessak] PANIC at {}: {}\n", location, info.message);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    (void)save_crash_report(crash_report_for(info));
  } catch (...) {
    // The hook must never fail on its own account.
  }
  g_previous_hook.load()(info);
}

void install_panic_hook() {
  g_previous_hook.store(set_panic_hook(&write_crash_report));
  std::set_terminate(&on_terminate);
  install_signal_handlers();
}

}  // namespace tessak
