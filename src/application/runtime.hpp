#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

namespace tessak {

// The async runtime: a worker pool for asynchronous commands and a separate pool for blocking
// work, so that long network calls cannot starve short ones.
class Runtime {
 public:
  Runtime();
  Runtime(std::size_t workers, std::size_t blocking);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs the task detached on a worker; nothing waits for it.
  void spawn(std::function<void()> task);

  // Runs the task on a thread of its own, for tasks that may wait minutes on a peer (an AI
  // provider's answer): however many of them wait, the worker pool stays free for the others.
  // The runtime's end waits for these threads too.
  void spawn_dedicated(std::function<void()> task);

  // Runs blocking work detached on the blocking pool; nothing waits for it. The work must not
  // throw.
  void post_blocking(std::function<void()> work);

  // Runs blocking work detached once every work posted earlier under the same key has ended, on
  // a thread of its own: for work that must not overlap its like (two programs editing one file)
  // and may hang until its own limit. Waiting its turn it holds no thread, and running it holds
  // no pool thread, so the blocking pool stays free for the others. Work under different keys
  // runs at once. The runtime's end waits for it. The work must not throw.
  void post_in_turn(const std::string& key, std::function<void()> work);

  // Runs blocking work on the blocking pool and hands back its result.
  template <class F>
  auto spawn_blocking(F work) -> std::future<std::invoke_result_t<F>> {
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::move(work));
    auto result = task->get_future();
    post_blocking([task] { (*task)(); });
    return result;
  }

 private:
  struct Pools;
  std::unique_ptr<Pools> pools_;
};

}  // namespace tessak
