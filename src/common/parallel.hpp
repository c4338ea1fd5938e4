#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "common/signal_stack.hpp"

namespace tessak {

// Calls `work(i)` once for every i below `count`, spread over a few threads with the caller
// taking part; returns when all calls have returned. Each call must touch only its own slot
// of shared data, so the outcome is the same as a plain loop's.
template <class Work>
void parallel_for(std::size_t count, Work&& work, std::size_t min_per_thread = 64) {
  const std::size_t hardware = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  const std::size_t threads = std::min({hardware, std::size_t{8}, count / std::max<std::size_t>(1, min_per_thread)});
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  const auto drain = [&] {
    // Small batches keep threads busy when some items cost far more than others.
    constexpr std::size_t batch = 16;
    while (true) {
      const std::size_t start = next.fetch_add(batch, std::memory_order_relaxed);
      if (start >= count) return;
      for (std::size_t i = start; i < std::min(count, start + batch); ++i) work(i);
    }
  };
  std::vector<std::jthread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) {
    helpers.emplace_back([&drain] {
      ensure_signal_stack();
      drain();
    });
  }
  drain();
}

}  // namespace tessak
