#include "commands/register_commands.hpp"
#include "common/time.hpp"
#include "infrastructure/discovery/kube_discover.hpp"
#include "infrastructure/discovery/ssh_discover.hpp"
#include "infrastructure/inventory/inventory_json.hpp"

namespace tessak {

void register_inventory_commands(CommandRegistry& registry) {
  registry.add_record_type<Server>("Server");
  registry.add_record_type<Cluster>("Cluster");

  registry.add("ssh_discover", [](const Arguments&, CommandContext&) -> Result<json::Json> {
    return serialize_servers(discover_ssh_servers(discovery_environment_from_process(), now_rfc3339()));
  });
  registry.add("kube_discover", [](const Arguments&, CommandContext&) -> Result<json::Json> {
    return serialize_clusters(discover_kube_clusters(discovery_environment_from_process(), now_rfc3339()));
  });
}

}  // namespace tessak
