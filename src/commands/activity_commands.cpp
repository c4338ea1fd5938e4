#include "commands/register_commands.hpp"
#include "infrastructure/infrastructure.hpp"

namespace tessak {

void register_activity_commands(CommandRegistry& registry) {
  registry.add_record_type<RecentSession>("RecentSession");

  registry.add("list_activity", [](const Arguments&, CommandContext& context) -> Result<json::Json> {
    return json::write(TRY(list_activity(*context.state.db.lock())));
  });
  registry.add("list_recent_sessions", [](const Arguments&, CommandContext& context) -> Result<json::Json> {
    return json::write(TRY(list_recent_sessions(*context.state.db.lock())));
  });
  registry.add("save_recent_sessions", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(save_recent_sessions(*context.state.db.lock(), args.record_list<RecentSession>("sessions")));
    return nullptr;
  });
  registry.add("get_settings", [](const Arguments&, CommandContext& context) -> Result<json::Json> {
    return get_settings(*context.state.db.lock());
  });
  registry.add("save_settings", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(save_settings(*context.state.db.lock(), args.json("settings")));
    return nullptr;
  });
}

}  // namespace tessak
