#pragma once

#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/sqlite/connection.hpp"
#include "infrastructure/inventory/cluster.hpp"
#include "infrastructure/inventory/server.hpp"

namespace tessak {

// The rows of `servers` and `clusters`. The caller holds the database lock.

// Ordered by name (byte order); the first row that cannot be read fails the whole call.
Result<std::vector<Server>> query_servers(sqlite::Connection& db);
Result<std::vector<Cluster>> query_clusters(sqlite::Connection& db);

// Upserts by id that keep the stored created_at and last_used_at.
Status upsert_server(sqlite::Connection& db, const Server& server);
Status upsert_cluster(sqlite::Connection& db, const Cluster& cluster);

Status delete_server_row(sqlite::Connection& db, std::string_view id);
Status delete_cluster_row(sqlite::Connection& db, std::string_view id);

}  // namespace tessak
