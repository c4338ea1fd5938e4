#include "commands/dispatcher.hpp"

#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>

#include "commands/record_types.hpp"
#include "common/contained.hpp"
#include "common/json/parse.hpp"

namespace tessak {
namespace {

// Answers a call exactly once, and still answers it when the task that held it is dropped.
class ReplyOnce {
 public:
  ReplyOnce(ReplySink sink, std::string_view name) : sink_(std::move(sink)), name_(name) {}
  ~ReplyOnce() {
    if (!answered_.exchange(true)) {
      run_contained("the dispatcher", [&] {
        sink_(false, json::to_compact(fmt::format("command {} ended without an answer", name_)));
      });
    }
  }
  void operator()(bool ok, std::string text) {
    if (!answered_.exchange(true)) sink_(ok, std::move(text));
  }

 private:
  ReplySink sink_;
  std::string name_;
  std::atomic<bool> answered_ = false;
};

void answer(ReplyOnce& reply, Result<CommandAnswer>& outcome) {
  if (outcome) {
    reply(true, std::move(*outcome).take_text());
  } else {
    reply(false, json::to_compact(outcome.error().text()));
  }
}

// What a thrown exception answers: the command's Other error.
AppError thrown_error(std::string_view name) {
  try {
    if (const auto current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return AppError::other(fmt::format("command {} failed: {}", name, e.what()));
  } catch (...) {
  }
  return AppError::other(fmt::format("command {} failed", name));
}

// Runs the step that ends a call and answers with its outcome, unless the step handed the call
// on. Transports call in from C frames (WebKit's message handler) and tasks run on the
// runtime's threads: an exception thrown anywhere in a call, from reading its arguments to
// writing its answer, ends as that call's error and goes no further.
template <class Step>
void answer_with(std::string_view name, ReplyOnce& reply, Step&& step) noexcept {
  try {
    Result<CommandAnswer> outcome = [&]() -> Result<CommandAnswer> {
      try {
        return step();
      } catch (...) {
        return fail(thrown_error(name));
      }
    }();
    if (outcome && outcome->is_given_later()) return;
    answer(reply, outcome);
  } catch (...) {
    // The transport threw while it took the answer (it has had it), or memory ran out; a
    // call still unanswered is answered when the last holder of its reply lets go.
    report_contained_exception(name);
  }
}

}  // namespace

CommandAnswer CommandContext::finish_through(const RunElsewhere& where, std::function<Result<CommandAnswer>()> rest) {
  if (!hand_on_) throw std::logic_error("this call cannot be finished elsewhere");
  hand_on_(where, std::move(rest));
  return CommandAnswer::given_later();
}

CommandAnswer CommandContext::finish_on_blocking_pool(std::function<Result<CommandAnswer>()> rest) {
  return finish_through([&pool = runtime](std::function<void()> work) { pool.post_blocking(std::move(work)); },
                        std::move(rest));
}

CommandAnswer CommandContext::finish_in_turn(const std::string& key, std::function<Result<CommandAnswer>()> rest) {
  return finish_through([&turns = runtime, &key](std::function<void()> work) { turns.post_in_turn(key, std::move(work)); },
                        std::move(rest));
}

// Each row reads its arguments from the start, so that a call reaches the gate and the missing
// body in the same order it will once the body is there.
CommandRegistry::CommandRegistry() {
  for_each_row([this]<FixedString Name>() {
    const auto unavailable = [](const auto&, CommandContext&) -> Result<json::Json> {
      return fail(AppError::other(fmt::format("command {} is not available yet", Name.view())));
    };
    entries_[TableRow<Name>::spec.name].handler = handler_of<Name>(unavailable);
  });
}

void CommandRegistry::add_handler(std::string_view name, CommandHandler handler, CommandLaunch launch) {
  const auto* spec = find_command(name);
  if (!spec) throw std::logic_error("not a command: " + std::string(name));
  entries_[spec->name] = {std::move(handler), launch, true};
}

CommandLaunch CommandRegistry::launch(std::string_view name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? CommandLaunch::Worker : it->second.launch;
}

const CommandHandler* CommandRegistry::handler(std::string_view name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second.handler;
}

std::vector<std::string_view> CommandRegistry::registered_names() const {
  std::vector<std::string_view> names;
  for (const auto& [name, entry] : entries_) {
    if (entry.has_body) names.push_back(name);
  }
  return names;
}

Status CommandRegistry::check_gate(CommandGate gate, CommandContext& context) const {
  if (gate == CommandGate::None) return {};
  // Fail closed: a gated command never runs unchecked.
  if (!gate_check_) return fail(AppError::other("the workspace role gate is not available yet"));
  return gate_check_(gate, context);
}

std::string command_not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

Result<const ActiveWorkspace*> CommandContext::workspace() {
  if (!workspace_) workspace_ = TRY(state.active_workspace.current());
  return workspace_.get();
}

Dispatcher::Dispatcher(AppState& state, EventSink& events, Runtime& runtime)
    : state_(state), events_(events), runtime_(runtime) {}

Result<CommandAnswer> Dispatcher::run(const CommandSpec& spec, std::string_view args_text, HandOn hand_on) {
  auto args = json::parse(args_text.empty() ? std::string_view("{}") : args_text);
  if (!args) return fail(AppError::other(args.error().text()));
  const CommandHandler* handler = registry_.handler(spec.name);
  if (!handler) return fail(AppError::other(fmt::format("command {} is not available yet", spec.name)));
  auto ready = TRY((*handler)(*args));
  CommandContext context(state_, events_, runtime_, std::move(hand_on));
  TRY_STATUS(registry_.check_gate(spec.gate, context));
  return ready(context);
}

bool Dispatcher::dispatch(CommandCall call) {
  const CommandSpec* spec = find_command(call.name);
  if (!spec) return false;
  auto reply = std::make_shared<ReplyOnce>(std::move(call.reply), spec->name);
  HandOn hand_on = [name = spec->name, reply](const RunElsewhere& where, std::function<Result<CommandAnswer>()> rest) {
    where([name, reply, rest = std::move(rest)]() noexcept { answer_with(name, *reply, rest); });
  };
  auto run_call = [this, spec, reply, hand_on = std::move(hand_on), args_text = std::move(call.args_json)]() noexcept {
    answer_with(spec->name, *reply, [&] { return run(*spec, args_text, hand_on); });
  };
  try {
    if (spec->mode == CommandMode::Sync) {
      run_call();
    } else if (registry_.launch(spec->name) == CommandLaunch::OwnThread) {
      runtime_.spawn_dedicated(run_call);
    } else {
      runtime_.spawn(run_call);
    }
  } catch (...) {
    // The task could not be started (no thread to be had): the call is answered here.
    run_contained("the dispatcher", [&] { (*reply)(false, json::to_compact(thrown_error(spec->name).text())); });
  }
  return true;
}

}  // namespace tessak
