#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tessak {

namespace detail {
struct CancelState {
  std::mutex mutex;
  std::condition_variable fired_cv;
  bool fired = false;
  std::vector<std::function<void()>> callbacks;
};
}  // namespace detail

// The receiving end of a one-shot cancel signal: shared by whoever must notice it.
class CancelToken {
 public:
  CancelToken() = default;
  bool cancelled() const;
  // Waits until fired or until the time has passed; true when fired.
  bool wait_for(std::chrono::milliseconds timeout) const;
  // Runs the callback once when the signal fires (at once, when it has fired already).
  void on_cancel(std::function<void()> callback) const;

 private:
  friend class CancelSource;
  explicit CancelToken(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::CancelState> state_;
};

// The sending end. Firing twice is harmless.
class CancelSource {
 public:
  CancelSource() : state_(std::make_shared<detail::CancelState>()) {}
  CancelToken token() const { return CancelToken(state_); }
  void fire() const;

 private:
  std::shared_ptr<detail::CancelState> state_;
};

}  // namespace tessak
