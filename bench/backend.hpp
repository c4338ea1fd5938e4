#pragma once

#include <memory>
#include <string>

#include "application/runtime.hpp"
#include "application/startup.hpp"
#include "commands/dispatcher.hpp"
#include "commands/register_commands.hpp"

namespace tessak::bench {

class NoEvents final : public EventSink {
 public:
  void emit(std::string, nlohmann::ordered_json) override {}
};

// The back end as the test host runs it: start-up, state, dispatcher, every command. Times
// taken around `call` run from the request to the last byte of the answer's text.
struct Backend {
  Backend() : state(start_application()), dispatcher(*state, events, runtime) {
    register_all_commands(dispatcher.registry());
  }

  // Runs one synchronous command; false when it failed.
  bool call(const std::string& name, const std::string& args, std::string* answer = nullptr) {
    bool ok = false;
    dispatcher.dispatch({name, args, [&](bool success, std::string text) {
                           ok = success;
                           if (answer) *answer = std::move(text);
                         }});
    return ok;
  }

  NoEvents events;
  std::unique_ptr<AppState> state;
  Runtime runtime{2, 2};
  Dispatcher dispatcher;
};

}  // namespace tessak::bench
