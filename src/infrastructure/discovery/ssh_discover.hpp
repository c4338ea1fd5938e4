#pragma once

#include <string>
#include <vector>

#include "infrastructure/discovery/discovery_environment.hpp"
#include "infrastructure/inventory/server.hpp"

namespace tessak {

// Every named host block of ~/.ssh/config and the files it includes, as servers to import;
// the first block of a name wins. Never fails: whatever cannot be read is left out.
std::vector<Server> discover_ssh_servers(const DiscoveryEnvironment& environment, const std::string& created_at);

}  // namespace tessak
