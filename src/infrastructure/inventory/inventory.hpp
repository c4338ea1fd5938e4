#pragma once

#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json/compact_text.hpp"
#include "common/sqlite/connection.hpp"
#include "infrastructure/inventory/cluster.hpp"
#include "infrastructure/inventory/server.hpp"

namespace tessak {

// The rows of `servers` and `clusters`. The caller holds the database lock.

// Ordered by name (byte order); the first row that cannot be read fails the whole call.
Result<std::vector<Server>> list_servers(sqlite::Connection& db);
Result<std::vector<Cluster>> list_clusters(sqlite::Connection& db);
// The same lists as the compact JSON text of their records, byte for byte what writing the
// lists above gives, written straight from the rows without keeping the records.
Result<json::CompactText> list_servers_text(sqlite::Connection& db);
Result<json::CompactText> list_clusters_text(sqlite::Connection& db);

// Upserts by id that keep the stored created_at and last_used_at.
Status save_server(sqlite::Connection& db, const Server& server);
Status save_cluster(sqlite::Connection& db, const Cluster& cluster);

Status delete_server(sqlite::Connection& db, std::string_view id);
Status delete_cluster(sqlite::Connection& db, std::string_view id);

// Bookkeeping after a session opened: an unknown id changes nothing.
Status touch_server_last_used(sqlite::Connection& db, std::string_view id, std::string_view at);

}  // namespace tessak
