/*
 * Registers the activity, recent-session and settings commands. Each handler locks the shared
 * database for one call and returns its result as JSON. The save commands answer null once the
 * store succeeds. A store failure returns early through TRY or TRY_STATUS as the command's error.
 */
#include "commands/record_types.hpp"
#include "commands/register_commands.hpp"
#include "infrastructure/infrastructure.hpp"

namespace tessak {

void register_activity_commands(CommandRegistry& registry) {
  registry.add<"list_activity">([](const auto&, CommandContext& context) -> Result<json::Json> {
    return json::write(TRY(list_activity(*context.state.db.lock())));
  });
  registry.add<"list_recent_sessions">([](const auto&, CommandContext& context) -> Result<json::Json> {
    return json::write(TRY(list_recent_sessions(*context.state.db.lock())));
  });
  registry.add<"save_recent_sessions">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(save_recent_sessions(*context.state.db.lock(), args["sessions"_arg]));
    return nullptr;
  });
  registry.add<"get_settings">([](const auto&, CommandContext& context) -> Result<json::Json> {
    return get_settings(*context.state.db.lock());
  });
  registry.add<"save_settings">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(save_settings(*context.state.db.lock(), args["settings"_arg]));
    return nullptr;
  });
}

}  // namespace tessak
