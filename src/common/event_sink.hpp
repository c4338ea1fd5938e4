#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tessak {

// Where the back end pushes what outlives a command (terminal output, menu items, streamed
// text). Implementations are thread-safe and never block the caller for long.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string name, nlohmann::ordered_json payload) = 0;
};

}  // namespace tessak
