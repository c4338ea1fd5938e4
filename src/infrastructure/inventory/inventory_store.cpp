#include "infrastructure/inventory/inventory.hpp"

#include <cstdint>

#include "common/json/list_column.hpp"

namespace tessak {
namespace {

using sqlite::Statement;

Result<Server> server_from_row(const Statement& row) {
  Server server;
  server.id = TRY(row.get<std::string>(0));
  server.name = TRY(row.get<std::string>(1));
  server.environment = TRY(row.get<std::string>(2));
  server.host = TRY(row.get<std::string>(3));
  // The low 16 bits, without a range check: a stored 70000 lists as 4464.
  server.port = static_cast<std::uint16_t>(TRY(row.get<std::int64_t>(4)));
  server.username = TRY(row.get<std::string>(5));
  server.auth_type = TRY(row.get<std::string>(6));
  server.key_path = TRY(row.get<std::optional<std::string>>(7));
  server.credential_secret_id = TRY(row.get<std::optional<std::string>>(8));
  server.description = TRY(row.get<std::optional<std::string>>(9));
  server.notes = TRY(row.get<std::optional<std::string>>(10));
  server.tags = json::read_list_column<std::string>(TRY(row.get<std::string>(11)));
  server.links = json::read_list_column<InfraLink>(TRY(row.get<std::string>(12)));
  server.linked_secret_ids = json::read_list_column<std::string>(TRY(row.get<std::string>(13)));
  server.group_id = TRY(row.get<std::optional<std::string>>(14));
  server.last_used_at = TRY(row.get<std::optional<std::string>>(15));
  server.created_at = TRY(row.get<std::string>(16));
  return server;
}

Result<Cluster> cluster_from_row(const Statement& row) {
  Cluster cluster;
  cluster.id = TRY(row.get<std::string>(0));
  cluster.name = TRY(row.get<std::string>(1));
  cluster.context = TRY(row.get<std::string>(2));
  cluster.namespace_name = TRY(row.get<std::string>(3));
  cluster.kubeconfig_path = TRY(row.get<std::string>(4));
  cluster.distribution = TRY(row.get<std::string>(5));
  cluster.auto_discovered = TRY(row.get<std::int64_t>(6)) != 0;
  cluster.notes = TRY(row.get<std::optional<std::string>>(7));
  cluster.tags = json::read_list_column<std::string>(TRY(row.get<std::string>(8)));
  cluster.links = json::read_list_column<InfraLink>(TRY(row.get<std::string>(9)));
  cluster.last_used_at = TRY(row.get<std::optional<std::string>>(10));
  cluster.created_at = TRY(row.get<std::string>(11));
  return cluster;
}

template <class T, class F>
Result<std::vector<T>> query_all(sqlite::Connection& db, std::string_view sql, F&& from_row) {
  auto statement = TRY(db.prepare(sql));
  std::vector<T> records;
  while (TRY(statement.step())) records.push_back(TRY(from_row(statement)));
  return records;
}

}  // namespace

Result<std::vector<Server>> list_servers(sqlite::Connection& db) {
  return query_all<Server>(db,
                           "SELECT id, name, environment, host, port, username, auth_type, key_path, credential_sid, "
                           "description, notes, tags, links, linked_sids, group_id, last_used_at, created_at "
                           "FROM servers ORDER BY name",
                           server_from_row);
}

Result<std::vector<Cluster>> list_clusters(sqlite::Connection& db) {
  return query_all<Cluster>(db,
                            "SELECT id, name, context, namespace, kubeconfig_path, distribution, auto_discovered, "
                            "notes, tags, links, last_used_at, created_at FROM clusters ORDER BY name",
                            cluster_from_row);
}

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

Status delete_server(sqlite::Connection& db, std::string_view id) {
  TRY(db.execute("DELETE FROM servers WHERE id = ?1", id));
  return {};
}

Status delete_cluster(sqlite::Connection& db, std::string_view id) {
  TRY(db.execute("DELETE FROM clusters WHERE id = ?1", id));
  return {};
}

Status touch_server_last_used(sqlite::Connection& db, std::string_view id, std::string_view at) {
  TRY(db.execute("UPDATE servers SET last_used_at = ?2 WHERE id = ?1", id, at));
  return {};
}

}  // namespace tessak
