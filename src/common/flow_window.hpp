#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace tessak {

// How many bytes of events are on their way to a slow consumer (queued, or handed over and not
// yet taken in). Producers that can wait — terminal readers — wait for room before producing
// more, so a flooding program is slowed by its terminal's own flow control instead of filling
// memory. Thread-safe.
class FlowWindow {
 public:
  explicit FlowWindow(std::size_t bound) : bound_(bound) {}
  FlowWindow(const FlowWindow&) = delete;
  FlowWindow& operator=(const FlowWindow&) = delete;

  void charge(std::size_t bytes);
  void release(std::size_t bytes);

  // Returns once fewer than `bound` bytes are in flight, or once `give_up` answers true (it is
  // asked every `poll`, so that a closed session's reader is never kept waiting).
  void wait_for_room(const std::function<bool()>& give_up,
                     std::chrono::milliseconds poll = std::chrono::milliseconds(100));

  std::size_t in_flight() const;
  std::size_t bound() const { return bound_; }

 private:
  const std::size_t bound_;
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::size_t in_flight_ = 0;
};

}  // namespace tessak
