/*
 * Registers the inventory commands: listing, saving and deleting servers and clusters in the app
 * database, and discovering SSH servers and kube clusters. Each database command takes db.lock()
 * for the length of one statement and passes the locked database to a single inventory call. The
 * two discovery commands touch no database: they read the process environment, stamp the result
 * with the current time as RFC 3339 text, and answer compact JSON text.
 */
#include "commands/record_types.hpp"
#include "commands/register_commands.hpp"
#include "common/time.hpp"
#include "infrastructure/infrastructure.hpp"

namespace tessak {

void register_inventory_commands(CommandRegistry& registry) {
  // The list commands answer the text that list_servers_text and list_clusters_text build, as a
  // CommandAnswer rather than a json::Json tree.
  registry.add<"list_servers">([](const auto&, CommandContext& context) -> Result<CommandAnswer> {
    return TRY(list_servers_text(*context.state.db.lock()));
  });
  registry.add<"save_server">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    // The object db.lock() returns lives until the end of this statement, so save_server runs
    // while it is held; a failed save returns its error through TRY_STATUS.
    TRY_STATUS(save_server(*context.state.db.lock(), args["server"_arg]));
    // A successful save or delete answers JSON null.
    return nullptr;
  });
  registry.add<"delete_server">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(delete_server(*context.state.db.lock(), args["id"_arg]));
    return nullptr;
  });

  registry.add<"list_clusters">([](const auto&, CommandContext& context) -> Result<CommandAnswer> {
    return TRY(list_clusters_text(*context.state.db.lock()));
  });
  registry.add<"save_cluster">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(save_cluster(*context.state.db.lock(), args["cluster"_arg]));
    return nullptr;
  });
  registry.add<"delete_cluster">([](const auto& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(delete_cluster(*context.state.db.lock(), args["id"_arg]));
    return nullptr;
  });

  registry.add<"ssh_discover">([](const auto&, CommandContext&) -> Result<CommandAnswer> {
    return json::compact_text(discover_ssh_servers(discovery_environment_from_process(), now_rfc3339()));
  });
  registry.add<"kube_discover">([](const auto&, CommandContext&) -> Result<CommandAnswer> {
    return json::compact_text(discover_kube_clusters(discovery_environment_from_process(), now_rfc3339()));
  });
}

}  // namespace tessak
