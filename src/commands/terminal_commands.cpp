#include <memory>

#include "commands/pty_events.hpp"
#include "commands/register_commands.hpp"
#include "terminal/terminal_sessions.hpp"

namespace tessak {

namespace {

// Reader threads outlive the command that started them; the sink their events go to is the
// program's own and lives for the whole run, so they share it without owning it.
std::shared_ptr<SessionOutput> run_long_events(CommandContext& context) {
  return pty_events(std::shared_ptr<EventSink>(std::shared_ptr<void>(), &context.events));
}

Result<json::Json> answer_null(const Status& status) {
  if (!status) return fail(status.error());
  return json::Json(nullptr);
}

}  // namespace

void register_terminal_commands(CommandRegistry& registry) {
  registry.add<"open_local">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    return answer_null(open_local_session(context.state.pty_sessions, run_long_events(context), args["sessionId"_arg],
                                          args["cols"_arg], args["rows"_arg]));
  });
  registry.add<"ssh_connect">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    return answer_null(connect_ssh_session(context.state.db, context.state.pty_sessions, run_long_events(context),
                                           args["serverId"_arg], args["sessionId"_arg], args["cols"_arg],
                                           args["rows"_arg]));
  });
  registry.add<"kube_open">([](const auto& args, CommandContext& context) -> Result<CommandAnswer> {
    auto opening = std::make_shared<KubeOpening>(TRY(
        start_kube_session(context.state.db, context.state.pty_sessions, args["clusterId"_arg], args["sessionId"_arg])));
    // kubectl may take seconds (a kubeconfig on a slow share, a wrapper script): the commands
    // behind this one, keys for the other panes among them, must not wait for it. Switches of
    // one kubeconfig change its one current context, so they take turns in the order the tabs
    // were opened and the last tab opened is the context that stays; a hung kubectl holds up
    // only the tabs of its own kubeconfig.
    const std::string turn = "kubeconfig " + kubeconfig_key(*opening->cluster);
    return context.finish_in_turn(turn, [opening, &db = context.state.db, output = run_long_events(context),
                                         cols = args["cols"_arg], rows = args["rows"_arg]]() -> Result<CommandAnswer> {
      const auto failure = TRY(finish_kube_session(std::move(*opening), db, output, cols, rows));
      // A session whose context switch failed still runs its shell; the answer says what failed.
      if (!failure) return json::Json(nullptr);
      return json::write(*failure);
    });
  });
  registry.add<"pty_write">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    return answer_null(write_to_session(*context.state.pty_sessions, args["sessionId"_arg], args["data"_arg]));
  });
  registry.add<"pty_resize">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    return answer_null(
        resize_session(args["sessionId"_arg], args["cols"_arg], args["rows"_arg], *context.state.pty_sessions));
  });
  registry.add<"pty_close">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    close_session(*context.state.pty_sessions, args["sessionId"_arg]);
    return json::Json(nullptr);
  });
}

}  // namespace tessak
