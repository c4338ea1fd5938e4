#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tessak {

// One mutex per key, made on first use, so that work on one thing (a workspace) runs one at a
// time while work on others goes on. The keys are few (one per workspace used), and kept.
class KeyedLocks {
 public:
  // Waits until no other holder of the key's lock remains.
  std::unique_lock<std::mutex> lock(const std::string& key) {
    std::mutex* keyed = nullptr;
    {
      std::lock_guard guard(mutex_);
      auto& slot = locks_[key];
      if (!slot) slot = std::make_unique<std::mutex>();
      keyed = slot.get();
    }
    return std::unique_lock(*keyed);
  }

 private:
  std::mutex mutex_;  // leaf: held only to find the key's mutex
  std::map<std::string, std::unique_ptr<std::mutex>> locks_;
};

}  // namespace tessak
