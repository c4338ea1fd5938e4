#pragma once

#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "application/app_state.hpp"
#include "application/runtime.hpp"
#include "commands/arguments.hpp"
#include "commands/command_call.hpp"
#include "commands/command_table.hpp"
#include "common/event_sink.hpp"
#include "common/json/compact_text.hpp"
#include "common/json/write.hpp"

namespace tessak {

// What a command body may reach besides its arguments.
struct CommandContext {
  AppState& state;
  EventSink& events;
  Runtime& runtime;
};

// What a body answers: a JSON value, or the compact text of one that the body wrote itself (a
// long listing, written straight from its records without building a tree first).
class CommandAnswer {
 public:
  CommandAnswer(json::Json value) : value_(std::move(value)) {}
  CommandAnswer(json::CompactText text) : text_(std::move(text.text)), written_(true) {}

  // The compact JSON text of the answer.
  std::string take_text() && { return written_ ? std::move(text_) : json::to_compact(value_); }

 private:
  json::Json value_;
  std::string text_;
  bool written_ = false;
};

using CommandBody = std::function<Result<CommandAnswer>(const Arguments&, CommandContext&)>;

// Where an asynchronous command runs: on the runtime's worker pool, or on a thread of its own
// when it may wait minutes on a peer and must not hold a pool thread that long.
enum class CommandLaunch { Worker, OwnThread };
using GateCheck = std::function<Status(CommandGate, CommandContext&)>;

// Where each family of handlers registers its bodies, the readers of its record arguments and,
// for the workspace family, the role gate.
class CommandRegistry {
 public:
  void add(std::string_view name, CommandBody body, CommandLaunch launch = CommandLaunch::Worker);
  template <class T>
  void add_record_type(std::string_view type_name) {
    record_parsers_[type_name] = RecordParser::of<T>();
  }
  void set_gate_check(GateCheck check) { gate_check_ = std::move(check); }

  const CommandBody* body(std::string_view name) const;
  // The names of the commands that have a body, in no particular order.
  std::vector<std::string_view> registered_names() const;
  CommandLaunch launch(std::string_view name) const;
  const RecordParsers& record_parsers() const { return record_parsers_; }
  Status check_gate(CommandGate gate, CommandContext& context) const;

 private:
  std::unordered_map<std::string_view, CommandBody> bodies_;
  std::unordered_map<std::string_view, CommandLaunch> launches_;
  RecordParsers record_parsers_;
  GateCheck gate_check_;
};

// The one door for every command: arguments, then state, then gate, then body, then the
// reply, the same way for every command. Synchronous commands run on the calling thread (the
// main loop), asynchronous ones as detached tasks on the runtime.
class Dispatcher {
 public:
  Dispatcher(AppState& state, EventSink& events, Runtime& runtime);

  CommandRegistry& registry() { return registry_; }

  // False when the name is not a command; the transport then answers "Command {} not found".
  bool dispatch(CommandCall call);

 private:
  // Arguments, gate and body of one call; may throw, dispatch() contains it.
  Result<CommandAnswer> run(const CommandSpec& spec, std::string_view args_text);

  CommandRegistry registry_;
  CommandContext context_;
};

// "Command {} not found", with the name as sent.
std::string command_not_found_text(std::string_view name);

}  // namespace tessak
