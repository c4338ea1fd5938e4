/*
 * Forwards each inventory operation to its store function on the connection reached through
 * state.db.lock(). The object returned by lock() is a temporary that lives until the end of the
 * full expression, so each store call runs entirely under it.
 */
#include "infrastructure/inventory/inventory.hpp"

#include "infrastructure/inventory/inventory_store.hpp"

namespace tessak {

Result<std::vector<Server>> list_servers(AppState& state) { return query_servers(*state.db.lock()); }

Status save_server(AppState& state, const Server& server) { return upsert_server(*state.db.lock(), server); }

Status delete_server(AppState& state, std::string_view id) { return delete_server_row(*state.db.lock(), id); }

Result<std::vector<Cluster>> list_clusters(AppState& state) { return query_clusters(*state.db.lock()); }

Status save_cluster(AppState& state, const Cluster& cluster) { return upsert_cluster(*state.db.lock(), cluster); }

Status delete_cluster(AppState& state, std::string_view id) { return delete_cluster_row(*state.db.lock(), id); }

}  // namespace tessak
