#include "commands/register_commands.hpp"
#include "common/time.hpp"
#include "infrastructure/infrastructure.hpp"

namespace tessak {

void register_inventory_commands(CommandRegistry& registry) {
  registry.add_record_type<Server>("Server");
  registry.add_record_type<Cluster>("Cluster");

  registry.add("list_servers", [](const Arguments&, CommandContext& context) -> Result<CommandAnswer> {
    return TRY(list_servers_text(*context.state.db.lock()));
  });
  registry.add("save_server", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(save_server(*context.state.db.lock(), args.record<Server>("server")));
    return nullptr;
  });
  registry.add("delete_server", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(delete_server(*context.state.db.lock(), args.text("id")));
    return nullptr;
  });

  registry.add("list_clusters", [](const Arguments&, CommandContext& context) -> Result<CommandAnswer> {
    return TRY(list_clusters_text(*context.state.db.lock()));
  });
  registry.add("save_cluster", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(save_cluster(*context.state.db.lock(), args.record<Cluster>("cluster")));
    return nullptr;
  });
  registry.add("delete_cluster", [](const Arguments& args, CommandContext& context) -> Result<json::Json> {
    TRY_STATUS(delete_cluster(*context.state.db.lock(), args.text("id")));
    return nullptr;
  });

  registry.add("ssh_discover", [](const Arguments&, CommandContext&) -> Result<CommandAnswer> {
    return json::compact_text(discover_ssh_servers(discovery_environment_from_process(), now_rfc3339()));
  });
  registry.add("kube_discover", [](const Arguments&, CommandContext&) -> Result<CommandAnswer> {
    return json::compact_text(discover_kube_clusters(discovery_environment_from_process(), now_rfc3339()));
  });
}

}  // namespace tessak
