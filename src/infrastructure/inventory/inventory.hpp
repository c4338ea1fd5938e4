#pragma once

#include <string_view>
#include <vector>

#include "application/app_state.hpp"
#include "common/error.hpp"
#include "infrastructure/inventory/cluster.hpp"
#include "infrastructure/inventory/server.hpp"

namespace tessak {

// The inventory commands' bodies: each holds the database lock only around its statement.
Result<std::vector<Server>> list_servers(AppState& state);
Status save_server(AppState& state, const Server& server);
Status delete_server(AppState& state, std::string_view id);

Result<std::vector<Cluster>> list_clusters(AppState& state);
Status save_cluster(AppState& state, const Cluster& cluster);
Status delete_cluster(AppState& state, std::string_view id);

}  // namespace tessak
