#include "commands/dispatcher.hpp"

#include <atomic>
#include <exception>
#include <memory>

#include <fmt/format.h>

#include "common/json/parse.hpp"

namespace tessak {
namespace {

// Answers a call exactly once, and still answers it when the task that held it is dropped.
class ReplyOnce {
 public:
  ReplyOnce(ReplySink sink, std::string_view name) : sink_(std::move(sink)), name_(name) {}
  ~ReplyOnce() {
    if (!answered_.exchange(true)) {
      sink_(false, json::to_compact(fmt::format("command {} ended without an answer", name_)));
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

void answer(ReplyOnce& reply, const Result<json::Json>& outcome) {
  if (outcome) {
    reply(true, json::to_compact(*outcome));
  } else {
    reply(false, json::to_compact(outcome.error().text()));
  }
}

}  // namespace

void CommandRegistry::add(std::string_view name, CommandBody body, CommandLaunch launch) {
  const auto* spec = find_command(name);
  if (!spec) throw std::logic_error("not a command: " + std::string(name));
  bodies_[spec->name] = std::move(body);
  launches_[spec->name] = launch;
}

CommandLaunch CommandRegistry::launch(std::string_view name) const {
  const auto it = launches_.find(name);
  return it == launches_.end() ? CommandLaunch::Worker : it->second;
}

const CommandBody* CommandRegistry::body(std::string_view name) const {
  const auto it = bodies_.find(name);
  return it == bodies_.end() ? nullptr : &it->second;
}

Status CommandRegistry::check_gate(CommandGate gate) const {
  if (gate == CommandGate::None) return {};
  // Fail closed: a gated command never runs unchecked.
  if (!gate_check_) return fail(AppError::other("the workspace role gate is not available yet"));
  return gate_check_(gate);
}

std::string command_not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

Dispatcher::Dispatcher(AppState& state, EventSink& events, Runtime& runtime) : context_{state, events, runtime} {}

bool Dispatcher::dispatch(CommandCall call) {
  const CommandSpec* spec = find_command(call.name);
  if (!spec) return false;
  auto reply = std::make_shared<ReplyOnce>(std::move(call.reply), spec->name);
  auto run_call = [this, spec, reply, args_text = std::move(call.args_json)] {
    Result<json::Json> outcome = [&]() -> Result<json::Json> {
      auto args = json::parse(args_text.empty() ? std::string_view("{}") : std::string_view(args_text));
      if (!args) return fail(AppError::other(args.error().text()));
      auto arguments = TRY(read_arguments(*spec, *args, registry_.record_parsers()));
      TRY_STATUS(registry_.check_gate(spec->gate));
      const CommandBody* body = registry_.body(spec->name);
      if (!body) return fail(AppError::other(fmt::format("command {} is not available yet", spec->name)));
      try {
        return (*body)(arguments, context_);
      } catch (const std::exception& e) {
        return fail(AppError::other(fmt::format("command {} failed: {}", spec->name, e.what())));
      } catch (...) {
        return fail(AppError::other(fmt::format("command {} failed", spec->name)));
      }
    }();
    answer(*reply, outcome);
  };
  if (spec->mode == CommandMode::Sync) {
    run_call();
  } else if (registry_.launch(spec->name) == CommandLaunch::OwnThread) {
    context_.runtime.spawn_dedicated(std::move(run_call));
  } else {
    context_.runtime.spawn(std::move(run_call));
  }
  return true;
}

}  // namespace tessak
