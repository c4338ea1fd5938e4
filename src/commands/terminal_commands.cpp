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
  registry.add("open_local", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return answer_null(open_local_session(context.state.pty_sessions, run_long_events(context), args.text("sessionId"),
                                          args.u16("cols"), args.u16("rows")));
  });
  registry.add("ssh_connect", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return answer_null(connect_ssh_session(context.state.db, context.state.pty_sessions, run_long_events(context),
                                           args.text("serverId"), args.text("sessionId"), args.u16("cols"),
                                           args.u16("rows")));
  });
  registry.add("kube_open", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return answer_null(open_kube_session(context.state.db, context.state.pty_sessions, run_long_events(context),
                                         args.text("clusterId"), args.text("sessionId"), args.u16("cols"),
                                         args.u16("rows")));
  });
  registry.add("pty_write", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return answer_null(write_to_session(*context.state.pty_sessions, args.text("sessionId"), args.text("data")));
  });
  registry.add("pty_resize", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    return answer_null(
        resize_session(args.text("sessionId"), args.u16("cols"), args.u16("rows"), *context.state.pty_sessions));
  });
  registry.add("pty_close", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    close_session(*context.state.pty_sessions, args.text("sessionId"));
    return json::Json(nullptr);
  });
}

}  // namespace tessak
