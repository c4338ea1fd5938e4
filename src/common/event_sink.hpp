#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace tessak {

// Where the back end pushes what outlives a command (terminal output, menu items, streamed
// text). Implementations are thread-safe and never block the caller for long.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string name, nlohmann::ordered_json payload) = 0;

  // Called by a producer that may be slowed down (a terminal reader) before it produces more:
  // a sink whose consumer lags behind holds the caller here until it catches up, or until
  // `give_up` answers true. Sinks without a slow consumer return at once.
  virtual void wait_for_room(const std::function<bool()>& give_up) { (void)give_up; }
};

}  // namespace tessak
