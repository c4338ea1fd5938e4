/*
 * Counts bytes in flight under one mutex; each release wakes all waiters, which then recheck the
 * count against the bound.
 */
#include "common/flow_window.hpp"

namespace tessak {

void FlowWindow::charge(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  in_flight_ += bytes;
}

void FlowWindow::release(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    // Clamped at zero, so releasing more than was charged never wraps around.
    in_flight_ = bytes > in_flight_ ? 0 : in_flight_ - bytes;
  }
  room_.notify_all();
}

void FlowWindow::wait_for_room(const std::function<bool()>& give_up, std::chrono::milliseconds poll) {
  std::unique_lock lock(mutex_);
  while (in_flight_ >= bound_) {
    if (room_.wait_for(lock, poll, [this] { return in_flight_ < bound_; })) return;
    // give_up is asked with the lock dropped, so it may call into this window without deadlock.
    lock.unlock();
    const bool stop = give_up();
    lock.lock();
    if (stop) return;
  }
}

std::size_t FlowWindow::in_flight() const {
  std::lock_guard lock(mutex_);
  return in_flight_;
}

}  // namespace tessak
