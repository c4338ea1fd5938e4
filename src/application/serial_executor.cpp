/*
 * Runs posted work on one thread in posting order. The constructor starts the thread, and the
 * destructor sets stopping_, wakes the thread and joins it.
 */
#include "application/serial_executor.hpp"

#include "common/signal_stack.hpp"

namespace tessak {

SerialExecutor::SerialExecutor()
    : thread_([this] {
        ensure_signal_stack();
        run();
      }) {}

SerialExecutor::~SerialExecutor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_one();
  thread_.join();
}

void SerialExecutor::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void SerialExecutor::run() {
  while (true) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Stopping does not drop queued work: only an empty queue ends the loop.
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock, so work may post more work.
    work();
  }
}

}  // namespace tessak
