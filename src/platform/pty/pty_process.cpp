#include "platform/pty/pty_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include <fmt/format.h>

namespace tessak::pty {

namespace {

// How long a child gets to act on SIGHUP (a shell passes it on to its jobs) before SIGKILL.
constexpr auto kHangupGrace = std::chrono::milliseconds(500);

// Waits for `fd` to become readable; false when `timeout` passes first (negative: no limit).
bool wait_readable(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int wait_ms = -1;
    if (timeout.count() >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait_ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, wait_ms);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

Result<std::shared_ptr<PtyProcess>> PtyProcess::start(const ChildSpec& spec, WindowSize size) {
  auto pair = TRY(open_pty_pair(size));
  auto child = TRY(spawn_child(spec, pair.slave.get()));
  // Only the child keeps the child side, so the output ends when the child's side closes.
  pair.slave.reset();

  const int flags = ::fcntl(pair.master.get(), F_GETFL);
  if (flags < 0 || ::fcntl(pair.master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return fail(AppError::terminal("failed to set up the pseudo-terminal: " + os_error_text(errno)));
  }
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return fail(AppError::terminal("failed to set up the pseudo-terminal: " + os_error_text(errno)));

  return std::shared_ptr<PtyProcess>(new PtyProcess(std::move(pair.master), std::move(wake), std::move(child)));
}

long PtyProcess::write_some(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      break;
    } else {
      return -(written < 0 ? errno : EIO);
    }
  }
  return static_cast<long>(done);
}

Status PtyProcess::write(std::string_view bytes) {
  if (bytes.empty()) return {};
  std::lock_guard lock(input_mutex_);
  const std::size_t queued = pending_input_.size() - pending_offset_;
  if (bytes.size() > kMaxQueuedInput - queued) {
    return fail(AppError::terminal(fmt::format("input refused: the session already holds {} bytes it has not taken "
                                               "(at most {} may wait)",
                                               queued, kMaxQueuedInput)));
  }
  if (queued > 0) {
    pending_input_.append(bytes);
    return {};
  }
  const long written = write_some(master_.get(), bytes);
  if (written < 0) return fail(AppError::terminal(os_error_text(static_cast<int>(-written))));
  if (static_cast<std::size_t>(written) < bytes.size()) {
    pending_input_.assign(bytes.substr(static_cast<std::size_t>(written)));
    pending_offset_ = 0;
    notify_reader();
  }
  return {};
}

Status PtyProcess::resize(WindowSize size) { return resize_pty(master_.get(), size); }

void PtyProcess::terminate() {
  terminating_.store(true);
  notify_reader();
}

void PtyProcess::notify_reader() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
}

void PtyProcess::drain_wake() {
  std::uint64_t count = 0;
  [[maybe_unused]] const auto got = ::read(wake_.get(), &count, sizeof count);
}

bool PtyProcess::has_pending_input() {
  std::lock_guard lock(input_mutex_);
  return pending_offset_ < pending_input_.size();
}

void PtyProcess::flush_pending_input() {
  std::lock_guard lock(input_mutex_);
  const std::string_view rest = std::string_view(pending_input_).substr(pending_offset_);
  const long written = write_some(master_.get(), rest);
  // Input the child can no longer take is dropped; the output's end will follow.
  if (written < 0 || static_cast<std::size_t>(written) == rest.size()) {
    pending_input_.clear();
    pending_offset_ = 0;
    return;
  }
  pending_offset_ += static_cast<std::size_t>(written);
  if (pending_offset_ > pending_input_.size() / 2) {
    pending_input_.erase(0, pending_offset_);
    pending_offset_ = 0;
  }
}

std::size_t PtyProcess::read(std::span<char> buffer) {
  while (!terminating_.load()) {
    // While output streams, read straight away: the poll is only needed to wait, or to hand
    // queued input over.
    if (!has_pending_input()) {
      const ssize_t got = ::read(master_.get(), buffer.data(), buffer.size());
      if (got > 0) return static_cast<std::size_t>(got);
      if (got == 0 || (errno != EAGAIN && errno != EINTR)) return 0;
    }
    pollfd entries[2] = {
        {master_.get(), static_cast<short>(POLLIN | (has_pending_input() ? POLLOUT : 0)), 0},
        {wake_.get(), POLLIN, 0},
    };
    if (::poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (entries[1].revents != 0) {
      drain_wake();
      continue;
    }
    if ((entries[0].revents & POLLOUT) != 0) flush_pending_input();
    if ((entries[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;

    const ssize_t got = ::read(master_.get(), buffer.data(), buffer.size());
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // 0, or EIO once the last holder of the child side has closed it: the output has ended.
    return 0;
  }
  return 0;
}

void PtyProcess::end_process_group() {
  child_.signal_group(SIGHUP);
  // A stopped process acts on the hangup only once continued.
  child_.signal_group(SIGCONT);
  if (child_.pidfd() >= 0) wait_readable(child_.pidfd(), kHangupGrace);
  // Sent even when the leader has gone, for what else is left in its group.
  child_.signal_group(SIGKILL);
}

std::optional<int> PtyProcess::wait_and_reap() {
  if (!terminating_.load() && child_.pidfd() >= 0) {
    // The child closed the terminal; it normally exits right after, but may be told to end
    // while it lingers.
    while (!terminating_.load()) {
      pollfd entries[2] = {{child_.pidfd(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0 && errno != EINTR) break;
      if (entries[0].revents != 0) break;
      if (entries[1].revents != 0) drain_wake();
    }
  }
  if (!terminating_.load()) return child_.reap();
  end_process_group();
  child_.reap();
  return std::nullopt;
}

}  // namespace tessak::pty
