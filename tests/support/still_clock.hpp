#pragma once

#include <atomic>
#include <chrono>

#include "common/time.hpp"

namespace tessak::testing {

// A clock that stands where the test puts it (at first, the time it was made), for rules of the
// clock that a test passes, or stays short of, without waiting on the wall clock. Read from any
// thread; it must outlive the Clock it hands out.
class StillClock {
 public:
  Clock clock() const {
    return [this] { return at_.load(); };
  }
  // The clock reads `ahead` past the system's time now, as if that long had passed.
  void move_past_now(std::chrono::nanoseconds ahead) { at_ = now() + ahead; }

 private:
  std::atomic<SystemTime> at_{now()};
};

}  // namespace tessak::testing
