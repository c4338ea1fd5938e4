#include "application/runtime.hpp"

#include <algorithm>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace tessak {

struct Runtime::Pools {
  Pools(std::size_t workers, std::size_t blocking) : workers(workers), blocking(blocking) {}
  asio::thread_pool workers;
  asio::thread_pool blocking;
};

Runtime::Runtime() : Runtime(std::max<std::size_t>(4, std::thread::hardware_concurrency()), 32) {}

Runtime::Runtime(std::size_t workers, std::size_t blocking) : pools_(std::make_unique<Pools>(workers, blocking)) {}

Runtime::~Runtime() {
  pools_->workers.join();
  pools_->blocking.join();
}

void Runtime::spawn(std::function<void()> task) { asio::post(pools_->workers, std::move(task)); }

void Runtime::post_blocking(std::function<void()> work) { asio::post(pools_->blocking, std::move(work)); }

}  // namespace tessak
