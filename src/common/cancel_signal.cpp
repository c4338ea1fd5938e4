/*
 * Implements a one-shot cancel signal whose shared state keeps a fired flag, a condition variable
 * and the pending callbacks under one mutex. A token with no state never reports cancelled, never
 * waits and never runs a callback.
 */
#include "common/cancel_signal.hpp"

namespace tessak {

bool CancelToken::cancelled() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->fired;
}

bool CancelToken::wait_for(std::chrono::milliseconds timeout) const {
  if (!state_) return false;
  std::unique_lock lock(state_->mutex);
  // Returns true once the signal has fired and false on timeout; the predicate keeps spurious
  // wakeups from counting as a fire.
  return state_->fired_cv.wait_for(lock, timeout, [&] { return state_->fired; });
}

void CancelToken::on_cancel(std::function<void()> callback) const {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->fired) {
      state_->callbacks.push_back(std::move(callback));
      return;
    }
  }
  // The signal has already fired, so the callback runs at once on the caller's thread, after the
  // lock is released.
  callback();
}

void CancelSource::fire() const {
  std::vector<std::function<void()>> callbacks;
  {
    std::lock_guard lock(state_->mutex);
    // A second fire returns here, so each callback runs at most once.
    if (state_->fired) return;
    state_->fired = true;
    callbacks.swap(state_->callbacks);
  }
  state_->fired_cv.notify_all();
  // Callbacks run on the firing thread outside the lock, so a callback may call cancelled or
  // on_cancel without deadlocking.
  for (auto& callback : callbacks) callback();
}

}  // namespace tessak
