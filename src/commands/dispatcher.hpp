#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "application/app_state.hpp"
#include "application/runtime.hpp"
#include "commands/arguments.hpp"
#include "commands/command_call.hpp"
#include "commands/command_table.hpp"
#include "common/event_sink.hpp"
#include "common/fixed_string.hpp"
#include "common/json/compact_text.hpp"
#include "common/json/write.hpp"

namespace tessak {

// What a body answers: a JSON value, or the compact text of one that the body wrote itself (a
// long listing, written straight from its records without building a tree first); or word
// that the answer comes later (CommandContext::finish_on_blocking_pool).
class CommandAnswer {
 public:
  CommandAnswer(json::Json value) : value_(std::move(value)) {}
  CommandAnswer(json::CompactText text) : text_(std::move(text.text)), written_(true) {}
  static CommandAnswer given_later() {
    CommandAnswer later{json::Json(nullptr)};
    later.later_ = true;
    return later;
  }

  bool is_given_later() const { return later_; }
  // The compact JSON text of the answer.
  std::string take_text() && { return written_ ? std::move(text_) : json::to_compact(value_); }

 private:
  json::Json value_;
  std::string text_;
  bool written_ = false;
  bool later_ = false;
};

// Starts work that answers a call somewhere other than the thread that runs commands.
using RunElsewhere = std::function<void(std::function<void()> work)>;
// Runs the rest of a call through `where` and answers the call with that rest's outcome.
using HandOn = std::function<void(const RunElsewhere& where, std::function<Result<CommandAnswer>()> rest)>;

// What one call's gate and body may reach besides the arguments: what every call shares, and
// the active workspace as this call sees it. Made for each call and gone with it.
class CommandContext {
 public:
  CommandContext(AppState& state, EventSink& events, Runtime& runtime, HandOn hand_on = {})
      : state(state), events(events), runtime(runtime), hand_on_(std::move(hand_on)) {}
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  AppState& state;
  EventSink& events;
  Runtime& runtime;

  // The active workspace as this call sees it, never null: taken from the kept workspace at
  // the first asking (the role gate's, for a gated command) and the same for the rest of the
  // call, so that the body works on the workspace its gate checked. A call that never asks
  // never opens it. On failure nothing is taken, and the opener's error is the answer.
  Result<const ActiveWorkspace*> workspace();

  // For a synchronous body whose last step may wait seconds on another program: what came
  // before ran in arrival order on the thread that runs commands; `rest` runs on the blocking
  // pool, and its outcome answers the call. The body returns what this returns, and the
  // commands behind this one run meanwhile. `rest` must not need this context, which ends with
  // the body.
  CommandAnswer finish_on_blocking_pool(std::function<Result<CommandAnswer>()> rest);
  // The same, but `rest` waits until the rest of every call handed on earlier under `key` has
  // ended, and runs on a thread of its own (Runtime::post_in_turn): for a last step that must not
  // overlap its like and may hang until its limit without holding the blocking pool.
  CommandAnswer finish_in_turn(const std::string& key, std::function<Result<CommandAnswer>()> rest);

 private:
  CommandAnswer finish_through(const RunElsewhere& where, std::function<Result<CommandAnswer>()> rest);

  std::shared_ptr<const ActiveWorkspace> workspace_;
  HandOn hand_on_;
};

// A call whose arguments are read, waiting for its gate.
using ReadyCall = std::function<Result<CommandAnswer>(CommandContext&)>;
// What the registry keeps of a command's handler: the reading of its row's arguments into their
// types, and the body that takes them, behind one call.
using CommandHandler = std::function<Result<ReadyCall>(const json::Value& args)>;

// Where an asynchronous command runs: on the runtime's worker pool, or on a thread of its own
// when it may wait minutes on a peer and must not hold a pool thread that long.
enum class CommandLaunch { Worker, OwnThread };
using GateCheck = std::function<Status(CommandGate, CommandContext&)>;

// Where each family of handlers registers its bodies and, for the workspace family, the role
// gate. Until its body is registered, a command still reads its arguments and passes its gate,
// then answers "command {} is not available yet".
class CommandRegistry {
 public:
  CommandRegistry();

  // The body of the command of that name takes its row's arguments (`const Args<Name>&`, or
  // `const auto&`) and the context: it reads them as `args["key"_arg]`, which the compiler
  // holds against the row.
  template <FixedString Name, class Body>
  void add(Body body, CommandLaunch launch = CommandLaunch::Worker) {
    add_handler(TableRow<Name>::spec.name, handler_of<Name>(std::move(body)), launch);
  }
  // The form add() keeps; a name the table lacks throws.
  void add_handler(std::string_view name, CommandHandler handler, CommandLaunch launch = CommandLaunch::Worker);
  void set_gate_check(GateCheck check) { gate_check_ = std::move(check); }

  const CommandHandler* handler(std::string_view name) const;
  // The names of the commands that have a body, in no particular order.
  std::vector<std::string_view> registered_names() const;
  CommandLaunch launch(std::string_view name) const;
  Status check_gate(CommandGate gate, CommandContext& context) const;

 private:
  struct Entry {
    CommandHandler handler;
    CommandLaunch launch = CommandLaunch::Worker;
    bool has_body = false;
  };

  template <FixedString Name, class Body>
  static CommandHandler handler_of(Body body) {
    using Row = TableRow<Name>;
    static_assert(std::is_invocable_v<const Body&, const Arguments<Row>&, CommandContext&>,
                  "the body does not take the arguments of its command's row");
    auto shared = std::make_shared<const Body>(std::move(body));
    return [shared](const json::Value& args) -> Result<ReadyCall> {
      auto read = TRY(read_arguments<Row>(args));
      return ReadyCall([shared, read = std::move(read)](CommandContext& context) -> Result<CommandAnswer> {
        return (*shared)(read, context);
      });
    };
  }

  std::unordered_map<std::string_view, Entry> entries_;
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
  // Arguments, gate and body of one call; may throw, dispatch() contains it. A body may hand
  // the rest of the call on with `hand_on`.
  Result<CommandAnswer> run(const CommandSpec& spec, std::string_view args_text, HandOn hand_on);

  CommandRegistry registry_;
  AppState& state_;
  EventSink& events_;
  Runtime& runtime_;
};

// "Command {} not found", with the name as sent.
std::string command_not_found_text(std::string_view name);

}  // namespace tessak
