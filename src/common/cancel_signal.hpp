#pragma once

#include <atomic>
#include <memory>

namespace tessak {

// The receiving end of a one-shot cancel signal: shared by whoever must notice it (a long
// call polls it between its steps).
class CancelToken {
 public:
  CancelToken() = default;
  bool cancelled() const { return state_ && state_->load(); }

 private:
  friend class CancelSource;
  explicit CancelToken(std::shared_ptr<std::atomic<bool>> state) : state_(std::move(state)) {}
  std::shared_ptr<std::atomic<bool>> state_;
};

// The sending end. Firing twice is harmless.
class CancelSource {
 public:
  CancelSource() : state_(std::make_shared<std::atomic<bool>>(false)) {}
  CancelToken token() const { return CancelToken(state_); }
  void fire() const { state_->store(true); }

 private:
  std::shared_ptr<std::atomic<bool>> state_;
};

}  // namespace tessak
