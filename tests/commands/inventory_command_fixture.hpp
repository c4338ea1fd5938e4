#pragma once

#include <future>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "commands/register_commands.hpp"
#include "infrastructure/workspace_database.hpp"

namespace tessak::testing {

// The dispatcher with every handler registered, over a real workspace database file, with a
// stand-in role gate that refuses everything while `reader_` is set, as the Reader role would.
class CommandsOverWorkspaceDatabase : public WorkspaceDatabaseTest {
 protected:
  struct Answer {
    bool ok = false;
    nlohmann::json value;  // the value, or the error text
    std::string raw;
  };

  CommandsOverWorkspaceDatabase() {
    register_all_commands(dispatcher_.registry());
    dispatcher_.registry().set_gate_check([this](CommandGate gate, CommandContext&) -> Status {
      ++gates_run_;
      if (reader_) return fail(AppError::other(fmt::format("workspace role Reader cannot {}", gate_action(gate))));
      return {};
    });
  }

  Answer call(const std::string& name, const std::string& args = "{}") {
    auto promise = std::make_shared<std::promise<Answer>>();
    const bool known = dispatcher_.dispatch({name, args, [promise](bool ok, std::string text) {
                                               promise->set_value({ok, nlohmann::json::parse(text), text});
                                             }});
    EXPECT_TRUE(known) << name;
    return promise->get_future().get();
  }

  // The error text of a call that must fail.
  std::string error_of(const std::string& name, const std::string& args = "{}") {
    const auto answer = call(name, args);
    EXPECT_FALSE(answer.ok) << name << " answered " << answer.raw;
    return answer.ok ? std::string() : answer.value.get<std::string>();
  }

  class NullEvents final : public EventSink {
   public:
    void emit(std::string, json::Json) override {}
  };

  bool reader_ = false;
  int gates_run_ = 0;
  NullEvents events_;
  Runtime runtime_{1, 1};
  Dispatcher dispatcher_{state_, events_, runtime_};
};

}  // namespace tessak::testing
