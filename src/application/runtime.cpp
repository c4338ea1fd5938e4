#include "application/runtime.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "common/signal_stack.hpp"

namespace tessak {

// Counts the dedicated threads still running; shared with them so that it outlives a runtime
// that stops waiting.
struct DedicatedThreads {
  std::mutex mutex;
  std::condition_variable none_left;
  std::size_t running = 0;
};

// The work waiting its turn under each key. A key is present while one thread works through its
// queue; that thread takes the key away when it finds the queue empty.
struct TurnQueues {
  std::mutex mutex;
  std::map<std::string, std::deque<std::function<void()>>, std::less<>> waiting;

  // The next work under `key`, or nothing once it has none left (the key is then gone).
  std::function<void()> next(const std::string& key) {
    std::lock_guard lock(mutex);
    const auto found = waiting.find(key);
    if (found->second.empty()) {
      waiting.erase(found);
      return {};
    }
    auto work = std::move(found->second.front());
    found->second.pop_front();
    return work;
  }
};

struct Runtime::Pools {
  Pools(std::size_t workers, std::size_t blocking) : workers(workers), blocking(blocking) {}
  asio::thread_pool workers;
  asio::thread_pool blocking;
  std::shared_ptr<DedicatedThreads> dedicated = std::make_shared<DedicatedThreads>();
  std::shared_ptr<TurnQueues> turns = std::make_shared<TurnQueues>();
};

Runtime::Runtime() : Runtime(std::max<std::size_t>(4, std::thread::hardware_concurrency()), 32) {}

Runtime::Runtime(std::size_t workers, std::size_t blocking) : pools_(std::make_unique<Pools>(workers, blocking)) {}

namespace {

// The pools start their threads themselves: each one gets its signal stack with the first
// task it runs.
std::function<void()> on_signal_stack(std::function<void()> task) {
  return [task = std::move(task)] {
    ensure_signal_stack();
    task();
  };
}

}  // namespace

Runtime::~Runtime() {
  pools_->workers.join();
  pools_->blocking.join();
  auto& dedicated = *pools_->dedicated;
  std::unique_lock lock(dedicated.mutex);
  dedicated.none_left.wait(lock, [&] { return dedicated.running == 0; });
}

void Runtime::spawn(std::function<void()> task) { asio::post(pools_->workers, on_signal_stack(std::move(task))); }

void Runtime::spawn_dedicated(std::function<void()> task) {
  auto dedicated = pools_->dedicated;
  {
    std::lock_guard lock(dedicated->mutex);
    ++dedicated->running;
  }
  auto shared_task = std::make_shared<std::function<void()>>(std::move(task));
  try {
    std::thread([dedicated, shared_task] {
      ensure_signal_stack();
      (*shared_task)();
      std::lock_guard lock(dedicated->mutex);
      --dedicated->running;
      dedicated->none_left.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the task still runs, on the worker pool.
    {
      std::lock_guard lock(dedicated->mutex);
      --dedicated->running;
    }
    spawn(std::move(*shared_task));
  }
}

void Runtime::post_in_turn(const std::string& key, std::function<void()> work) {
  auto turns = pools_->turns;
  {
    std::lock_guard lock(turns->mutex);
    auto [queue, first] = turns->waiting.try_emplace(key);
    queue->second.push_back(std::move(work));
    // A thread is already working through this key's queue and takes this work in its turn.
    if (!first) return;
  }
  try {
    spawn_dedicated([turns, key] {
      while (auto work = turns->next(key)) work();
    });
  } catch (...) {
    // Nothing will work through the queue: the key must not stay taken with its work stranded.
    // The work is let go outside the lock, as what it holds may act when it goes.
    std::deque<std::function<void()>> stranded;
    {
      std::lock_guard lock(turns->mutex);
      const auto found = turns->waiting.find(key);
      stranded = std::move(found->second);
      turns->waiting.erase(found);
    }
    throw;
  }
}

void Runtime::post_blocking(std::function<void()> work) {
  asio::post(pools_->blocking, on_signal_stack(std::move(work)));
}

}  // namespace tessak
