#include "platform/pty/child_process.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tessak::pty {

namespace {

// Where the child failed before its program took over; sent back through the error pipe.
enum class ChildStage : int { Terminal = 1, Directory = 2, Exec = 3 };

struct ChildFailure {
  ChildStage stage;
  int error;
};

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool spec_has_nul(const ChildSpec& spec) {
  if (has_nul(spec.program)) return true;
  for (const auto& argument : spec.arguments) {
    if (has_nul(argument)) return true;
  }
  for (const auto& entry : spec.environment) {
    if (has_nul(entry)) return true;
  }
  return spec.working_directory && has_nul(*spec.working_directory);
}

// 0 when `path` is a file this process may execute, else the error execve would give.
int executable_file_error(const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return ENOENT;
  if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) return EACCES;
  return 0;
}

// The search is done here rather than by execvp in the child: after fork in a threaded
// program the child may only make async-signal-safe calls, and execvp allocates.
std::optional<std::string> resolve_program(const ChildSpec& spec, int& error) {
  if (spec.program.empty()) {
    error = ENOENT;
    return std::nullopt;
  }
  if (spec.program.find('/') != std::string::npos) return spec.program;

  std::string_view search_path = "/bin:/usr/bin";
  for (const auto& entry : spec.environment) {
    if (entry.starts_with("PATH=")) search_path = std::string_view(entry).substr(5);
  }
  error = ENOENT;
  while (true) {
    const auto colon = search_path.find(':');
    std::string folder(search_path.substr(0, colon));
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + spec.program;
    const int candidate_error = executable_file_error(candidate);
    if (candidate_error == 0) return candidate;
    // Like execvp: a file found but not executable is reported over one that is missing.
    if (candidate_error == EACCES) error = EACCES;
    if (colon == std::string_view::npos) break;
    search_path.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::vector<char*> c_strings(const std::vector<std::string>& strings, const std::string* first) {
  std::vector<char*> out;
  out.reserve(strings.size() + 2);
  if (first != nullptr) out.push_back(const_cast<char*>(first->c_str()));
  for (const auto& text : strings) out.push_back(const_cast<char*>(text.c_str()));
  out.push_back(nullptr);
  return out;
}

// Through syscall: the glibc 2.36 header declares pidfd_open without C linkage.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// The forked child calls the kernel directly rather than through the C library's wrappers: a
// sanitizer wraps some of those (sigaction, dup2, write, _exit...), and its wrappers take locks
// that another thread of the program may have held at the moment of the fork, which leaves the
// child waiting forever and its parent with it.
long kernel_call(long number, long a = 0, long b = 0, long c = 0, long d = 0) {
  return ::syscall(number, a, b, c, d);
}

// The kernel's own form of a signal action: with the default handler it needs no restorer.
struct KernelSignalAction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  std::uint64_t mask;
};

[[noreturn]] void child_fail(int error_pipe, ChildStage stage) {
  const ChildFailure failure{stage, errno};
  kernel_call(SYS_write, error_pipe, reinterpret_cast<long>(&failure), sizeof failure);
  kernel_call(SYS_exit_group, 127);
  __builtin_unreachable();
}

// Runs in the forked child: direct calls to the kernel only.
[[noreturn]] void run_child(int slave_fd, int error_pipe, const char* path, char* const* argv,
                            char* const* envp, const char* working_directory) {
  if (kernel_call(SYS_setsid) < 0) child_fail(error_pipe, ChildStage::Terminal);
  if (kernel_call(SYS_ioctl, slave_fd, TIOCSCTTY, 0) < 0) child_fail(error_pipe, ChildStage::Terminal);
  for (int target = 0; target <= 2; ++target) {
    // dup3, not dup2: arm64's system call table has only dup3 (which refuses equal descriptors,
    // hence the check).
    if (target != slave_fd && kernel_call(SYS_dup3, slave_fd, target, 0) < 0) {
      child_fail(error_pipe, ChildStage::Terminal);
    }
  }
  if (slave_fd > 2) kernel_call(SYS_close, slave_fd);
  // Anything the rest of the program opened without close-on-exec stays out of the child.
  kernel_call(SYS_close_range, 3, ~0U, CLOSE_RANGE_CLOEXEC);

  if (working_directory != nullptr && kernel_call(SYS_chdir, reinterpret_cast<long>(working_directory)) != 0) {
    child_fail(error_pipe, ChildStage::Directory);
  }

  // Ignored signals and the blocked set survive exec; the child starts with defaults.
  const KernelSignalAction default_action{SIG_DFL, 0, nullptr, 0};
  for (int signal = 1; signal < NSIG; ++signal) {
    kernel_call(SYS_rt_sigaction, signal, reinterpret_cast<long>(&default_action), 0, sizeof default_action.mask);
  }
  const std::uint64_t none = 0;
  kernel_call(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&none), 0, sizeof none);

  kernel_call(SYS_execve, reinterpret_cast<long>(path), reinterpret_cast<long>(argv), reinterpret_cast<long>(envp));
  child_fail(error_pipe, ChildStage::Exec);
}

AppError failure_error(const ChildSpec& spec, ChildFailure failure) {
  switch (failure.stage) {
    case ChildStage::Terminal:
      return AppError::terminal("failed to attach the pseudo-terminal: " + os_error_text(failure.error));
    case ChildStage::Directory:
      return AppError::terminal("failed to enter the working folder " + spec.working_directory.value_or("") +
                                ": " + os_error_text(failure.error));
    case ChildStage::Exec:
      break;
  }
  return AppError::terminal("failed to start " + spec.program + ": " + os_error_text(failure.error));
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::move(other.pidfd_)), reaped_(other.reaped_) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    signal_group(SIGKILL);
    reap();
  }
}

void ChildProcess::signal_group(int signal) const {
  if (pid_ > 0 && !reaped_) ::kill(-pid_, signal);
}

std::optional<int> ChildProcess::reap() {
  if (pid_ <= 0 || reaped_) return std::nullopt;
  int status = 0;
  pid_t waited = -1;
  while ((waited = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  // ECHILD (SIGCHLD ignored, or reaped elsewhere) leaves nothing to wait for either.
  reaped_ = true;
  if (waited != pid_ || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

Result<ChildProcess> spawn_child(const ChildSpec& spec, int slave_fd) {
  if (spec_has_nul(spec)) return fail(AppError::terminal("a value for the session contains a NUL byte"));

  int resolve_error = 0;
  const auto path = resolve_program(spec, resolve_error);
  if (!path) return fail(AppError::terminal("failed to start " + spec.program + ": " + os_error_text(resolve_error)));

  // Everything the child touches is prepared before fork.
  const auto argv = c_strings(spec.arguments, &spec.program);
  const auto envp = c_strings(spec.environment, nullptr);
  const char* working_directory = spec.working_directory ? spec.working_directory->c_str() : nullptr;

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    return fail(AppError::terminal("failed to start " + spec.program + ": " + os_error_text(errno)));
  }
  UniqueFd error_read(pipe_ends[0]);
  UniqueFd error_write(pipe_ends[1]);

  // No signal may reach the child's inherited handlers before it resets them.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) run_child(slave_fd, error_write.get(), path->c_str(), argv.data(), envp.data(), working_directory);
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) return fail(AppError::terminal("failed to start " + spec.program + ": " + os_error_text(fork_error)));

  ChildProcess child(pid, UniqueFd(open_pidfd(pid)));
  error_write.reset();

  // The pipe closes on a successful exec; a failure report arrives before that.
  ChildFailure failure{};
  ssize_t got = 0;
  do {
    got = ::read(error_read.get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    child.reap();
    return fail(failure_error(spec, failure));
  }
  return child;
}

}  // namespace tessak::pty
