#include "application/panic_hook.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "application/crash_report.hpp"
#include "common/crypto/random.hpp"
#include "common/encoding/hex.hpp"
#include "common/signal_stack.hpp"
#include "common/time.hpp"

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

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// How long the handler may take before the process is ended by SIGALRM all the same: a
// write to a pipe nobody reads, or a disk that does not answer, must not keep a dead
// process alive.
constexpr unsigned kFatalSignalSeconds = 5;

// Everything the fatal-signal handler writes, formatted before any fault: the handler runs
// on a thread that may hold the allocator's lock, so it may only call async-signal-safe
// functions, which rules out allocating, formatting and stdio.
struct FatalSignalReport {
  int signal_number = 0;
  std::string stderr_line;     // "[tessak] PANIC at unknown location: fatal signal 11 (...)\n"
  std::string json_before_at;  // the report file up to the time...
  std::string json_after_at;   // ...and after it
};

struct FatalSignalPlan {
  std::string report_path;     // empty when there is no application-data folder
  std::string temporary_path;  // in the same folder, renamed over report_path when whole
  std::array<FatalSignalReport, kFatalSignals.size()> reports;
};

// Built once at start-up and never freed: a handler may run while the process ends.
std::atomic<const FatalSignalPlan*> g_fatal_signal_plan{nullptr};

FatalSignalPlan* make_fatal_signal_plan() {
  auto* plan = new FatalSignalPlan;
  if (auto path = crash_report_path()) {
    plan->report_path = path->string();
    plan->temporary_path =
        (path->parent_path() / fmt::format(".{}.tmp-{}", path->filename().string(), encode_hex(random_array<4>())))
            .string();
  }
  // Stands for the time, which only the handler knows; the writer leaves it as it is.
  constexpr std::string_view kTimeMark = "{{time of the fault}}";
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    const int signal_number = kFatalSignals[i];
    const PanicInfo info{fmt::format("fatal signal {} ({})", signal_number, strsignal(signal_number)), std::nullopt};
    CrashReport report = crash_report_for(info);
    report.at = kTimeMark;
    const std::string json = json::to_pretty(json::write(report));
    const auto mark = json.find(kTimeMark);
    FatalSignalReport& out = plan->reports[i];
    out.signal_number = signal_number;
    out.stderr_line = fmt::format("[tessak] PANIC at {}: {}\n", report.location, report.message);
    if (mark != std::string::npos) {
      out.json_before_at = json.substr(0, mark);
      out.json_after_at = json.substr(mark + kTimeMark.size());
    }
  }
  return plan;
}

bool write_whole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void store_report(const FatalSignalPlan& plan, const FatalSignalReport& report) {
  if (plan.report_path.empty() || report.json_before_at.empty()) return;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::array<char, kRfc3339MaxLength> at{};
  const std::size_t at_length =
      format_rfc3339_into(SystemTime(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)), at);
  const int fd = ::open(plan.temporary_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const bool whole = write_whole(fd, report.json_before_at) && write_whole(fd, std::string_view(at.data(), at_length)) &&
                     write_whole(fd, report.json_after_at) && ::fsync(fd) == 0;
  ::close(fd);
  if (!whole || ::rename(plan.temporary_path.c_str(), plan.report_path.c_str()) != 0) {
    ::unlink(plan.temporary_path.c_str());
  }
}

// The report is written. A copy of the process ends by the signal's own default action, so that
// the system still makes a core dump where it keeps them (the copy holds the whole memory and
// the faulting thread's frames); this process ends with the status 128 + the signal's number
// that its parent has always seen. _Fork runs no fork handlers, so it is safe in a handler.
[[noreturn]] void end_by_default_action(int signal_number) {
  if (::_Fork() == 0) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(signal_number, &default_action, nullptr);
    sigset_t only_this;
    sigemptyset(&only_this);
    sigaddset(&only_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &only_this, nullptr);
    ::raise(signal_number);
  }
  ::_exit(128 + signal_number);
}

void on_fatal_signal(int signal_number) {
  // SIGALRM's default action ends the process, whichever thread it reaches.
  struct sigaction alarm_default {};
  alarm_default.sa_handler = SIG_DFL;
  ::sigaction(SIGALRM, &alarm_default, nullptr);
  ::alarm(kFatalSignalSeconds);

  // A second thread that faults meanwhile waits for the first to end the process. A fault
  // inside this handler finds its signal blocked, and the kernel then ends the process.
  static std::atomic<bool> entered{false};
  if (entered.exchange(true)) {
    for (;;) ::pause();
  }
  if (const FatalSignalPlan* plan = g_fatal_signal_plan.load()) {
    for (const FatalSignalReport& report : plan->reports) {
      if (report.signal_number != signal_number) continue;
      (void)write_whole(STDERR_FILENO, report.stderr_line);
      store_report(*plan, report);
    }
  }
  end_by_default_action(signal_number);
}

void install_signal_handlers() {
  g_fatal_signal_plan.store(make_fatal_signal_plan());
  // An overflowed stack leaves no room for the handler; it runs on a stack of its own, here and
  // on every thread the program starts.
  ensure_signal_stack();
  struct sigaction action {};
  action.sa_handler = &on_fatal_signal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kFatalSignals) sigaction(signal_number, &action, nullptr);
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
