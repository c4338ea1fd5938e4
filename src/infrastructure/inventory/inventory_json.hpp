#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "infrastructure/inventory/cluster.hpp"
#include "infrastructure/inventory/server.hpp"

namespace tessak {

// Records as the page receives them: keys in field order, absent optional fields left out,
// lists always present.
nlohmann::ordered_json server_to_json(const Server& server);
nlohmann::ordered_json cluster_to_json(const Cluster& cluster);
nlohmann::ordered_json serialize_servers(const std::vector<Server>& servers);
nlohmann::ordered_json serialize_clusters(const std::vector<Cluster>& clusters);
nlohmann::ordered_json serialize_links(const std::vector<InfraLink>& links);

// Column texts: compact JSON arrays.
std::string links_to_json(const std::vector<InfraLink>& links);
std::string string_list_to_json(const std::vector<std::string>& items);

}  // namespace tessak
