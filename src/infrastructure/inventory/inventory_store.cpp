/*
 * Reads and writes the `servers` and `clusters` tables. Listing prepares one fixed SELECT per
 * table and hands it either to `sqlite::read_records`, which yields records, or to
 * `sqlite::write_records`, which yields compact JSON text. Both map columns to record keys by
 * snake_case name, with `RowColumns` covering the two server columns that break that pattern.
 * Saves are single INSERT … ON CONFLICT(id) statements whose update part leaves `last_used_at` and
 * `created_at` untouched, so only `touch_server_last_used` changes a stored last-used time. List
 * fields are bound as JSON text through `json::list_column_text`.
 */
#include "infrastructure/inventory/inventory.hpp"

#include <cstdint>

#include "common/json/list_column.hpp"
#include "common/sqlite/record_row.hpp"

// The columns whose names are not the snake_case of the record's keys.
template <>
struct tessak::sqlite::RowColumns<tessak::Server> {
  // Without these rules, "credentialSecretId" would be looked up as a column named
  // credential_secret_id. "authType" needs no rule because its column is already auth_type.
  static constexpr std::array<ColumnRule, 2> rules{
      {{"credentialSecretId", "credential_sid"}, {"linkedSecretIds", "linked_sids"}}};
};

namespace tessak {
namespace {

// The SELECT must name every column the record mapping reads, using the short column names from
// the rules above. Both the record listing and the text listing use this string, so they return
// the same rows in the same order.
constexpr std::string_view kServersSelect =
    "SELECT id, name, environment, host, port, username, auth_type, key_path, credential_sid, description, notes, "
    "tags, links, linked_sids, group_id, last_used_at, created_at FROM servers ORDER BY name";

constexpr std::string_view kClustersSelect =
    "SELECT id, name, context, namespace, kubeconfig_path, distribution, auto_discovered, notes, tags, links, "
    "last_used_at, created_at FROM clusters ORDER BY name";

// `read_records` steps the statement prepared here, and the statement lives only for this call.
template <class T>
Result<std::vector<T>> query_all(sqlite::Connection& db, std::string_view sql) {
  auto statement = TRY(db.prepare(sql));
  return sqlite::read_records<T>(statement);
}

template <class T>
Result<json::CompactText> query_all_text(sqlite::Connection& db, std::string_view sql) {
  auto statement = TRY(db.prepare(sql));
  return sqlite::write_records<T>(statement);
}

}  // namespace

Result<std::vector<Server>> list_servers(sqlite::Connection& db) { return query_all<Server>(db, kServersSelect); }

Result<std::vector<Cluster>> list_clusters(sqlite::Connection& db) { return query_all<Cluster>(db, kClustersSelect); }

Result<json::CompactText> list_servers_text(sqlite::Connection& db) {
  return query_all_text<Server>(db, kServersSelect);
}

Result<json::CompactText> list_clusters_text(sqlite::Connection& db) {
  return query_all_text<Cluster>(db, kClustersSelect);
}

// The numbered parameters ?1–?17 take the 17 arguments in order, and the update clause reuses the
// same numbers, so each value is bound once. On a conflict, ?16 (`last_used_at`) and ?17
// (`created_at`) go unused. A save from the page therefore cannot reset them.
Status save_server(sqlite::Connection& db, const Server& s) {
  TRY(db.execute(
      "INSERT INTO servers (id, name, environment, host, port, username, auth_type, key_path, credential_sid, "
      "description, notes, tags, links, linked_sids, group_id, last_used_at, created_at) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17) "
      "ON CONFLICT(id) DO UPDATE SET name=?2, environment=?3, host=?4, port=?5, username=?6, auth_type=?7, "
      "key_path=?8, credential_sid=?9, description=?10, notes=?11, tags=?12, links=?13, linked_sids=?14, "
      "group_id=?15",
      s.id, s.name, s.environment, s.host, s.port, s.username, s.auth_type, s.key_path, s.credential_secret_id,
      s.description, s.notes, json::list_column_text(s.tags), json::list_column_text(s.links),
      json::list_column_text(s.linked_secret_ids), s.group_id, s.last_used_at, s.created_at));
  return {};
}

// The same pattern with 12 parameters: ?11 `last_used_at` and ?12 `created_at` are used only when
// the row is new.
Status save_cluster(sqlite::Connection& db, const Cluster& c) {
  TRY(db.execute(
      "INSERT INTO clusters (id, name, context, namespace, kubeconfig_path, distribution, auto_discovered, notes, "
      "tags, links, last_used_at, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12) "
      "ON CONFLICT(id) DO UPDATE SET name=?2, context=?3, namespace=?4, kubeconfig_path=?5, distribution=?6, "
      "auto_discovered=?7, notes=?8, tags=?9, links=?10",
      c.id, c.name, c.context, c.namespace_name, c.kubeconfig_path, c.distribution, c.auto_discovered, c.notes,
      json::list_column_text(c.tags), json::list_column_text(c.links), c.last_used_at, c.created_at));
  return {};
}

// A DELETE that matches no row still succeeds, so deleting an unknown id returns success.
Status delete_server(sqlite::Connection& db, std::string_view id) {
  TRY(db.execute("DELETE FROM servers WHERE id = ?1", id));
  return {};
}

Status delete_cluster(sqlite::Connection& db, std::string_view id) {
  TRY(db.execute("DELETE FROM clusters WHERE id = ?1", id));
  return {};
}

// `id` is bound as ?1 even though it appears last in the SQL. An unknown id updates nothing and
// still succeeds.
Status touch_server_last_used(sqlite::Connection& db, std::string_view id, std::string_view at) {
  TRY(db.execute("UPDATE servers SET last_used_at = ?2 WHERE id = ?1", id, at));
  return {};
}

}  // namespace tessak
