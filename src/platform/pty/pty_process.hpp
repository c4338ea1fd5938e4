#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "platform/pty/child_process.hpp"
#include "platform/pty/pseudo_terminal.hpp"
#include "common/unique_fd.hpp"

namespace tessak::pty {

// A child running under its own pseudo-terminal: the master side, the child, and the input
// that the child has not taken yet.
//
// Two sides use it at once. The owner (any thread) writes input, resizes and asks for the end;
// none of these ever block, so a child that stops reading its input cannot stall the caller.
// One reader thread reads the output, hands queued input to the child as it becomes able to
// take it, and at the end ends and reaps the child.
class PtyProcess {
 public:
  static constexpr std::size_t kMaxQueuedInput = 16u << 20;

  static Result<std::shared_ptr<PtyProcess>> start(const ChildSpec& spec, WindowSize size);

  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t pid() const { return child_.pid(); }

  // Owner side.
  // Writes what the terminal takes now and queues the rest, keeping the order of all input.
  // A write that would leave more than kMaxQueuedInput waiting is refused whole, so that a
  // child that stops reading cannot make the program hold input without end.
  Status write(std::string_view bytes);
  Status resize(WindowSize size);
  // Makes the reader stop reading and end the child's process group: SIGHUP first, SIGKILL
  // after a short grace. Output still pending is dropped.
  void terminate();

  // Reader side (one thread).
  // Blocks for the next output; 0 once the output has ended (every holder of the child side
  // closed it) or `terminate` was called.
  std::size_t read(std::span<char> buffer);
  // After the last read: waits for the child to exit (ending it first when `terminate` was
  // called, even while waiting) and reaps it. The child's exit code when it ended on its own;
  // nothing when `terminate` ended it or a signal did.
  std::optional<int> wait_and_reap();

 private:
  PtyProcess(UniqueFd master, UniqueFd wake, ChildProcess child)
      : master_(std::move(master)), wake_(std::move(wake)), child_(std::move(child)) {}

  void notify_reader();
  void drain_wake();
  bool has_pending_input();
  void flush_pending_input();
  // Writes from `data` until the terminal would block; the count written, or -errno.
  static long write_some(int fd, std::string_view data);
  void end_process_group();

  const UniqueFd master_;
  const UniqueFd wake_;
  ChildProcess child_;
  std::atomic<bool> terminating_ = false;

  std::mutex input_mutex_;
  std::string pending_input_;
  std::size_t pending_offset_ = 0;
};

}  // namespace tessak::pty
