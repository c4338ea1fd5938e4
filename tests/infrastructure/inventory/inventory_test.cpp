/*
 * Tests the workspace database's server and cluster stores through the `WorkspaceDatabaseTest`
 * fixture. Each call locks `state_.db` for just that call. Rows are written either with the save
 * functions or with raw SQL through `run`, and then checked through `list_servers`,
 * `list_clusters` and their text forms. The tests pin down upsert rules, name ordering, foreign
 * keys, lenient list columns, hard errors on wrong column types, and that the text listing matches
 * the written list.
 */
#include "infrastructure/inventory/inventory.hpp"

#include <gtest/gtest.h>

#include "infrastructure/inventory/inventory.hpp"
#include "infrastructure/workspace_database.hpp"

namespace tessak {
namespace {

// Fills only the required fields, so every optional field and every list starts empty.
Server make_server(std::string id, std::string name) {
  Server server;
  server.id = std::move(id);
  server.name = std::move(name);
  server.environment = "staging";
  server.host = "10.0.0.1";
  server.port = 2222;
  server.username = "deploy";
  server.auth_type = "ssh_key";
  server.created_at = "2026-01-01T00:00:00+00:00";
  return server;
}

// Like `make_server`: only required fields are set, and `auto_discovered` keeps its default.
Cluster make_cluster(std::string id, std::string name) {
  Cluster cluster;
  cluster.id = std::move(id);
  cluster.name = std::move(name);
  cluster.context = "ctx";
  cluster.namespace_name = "default";
  cluster.kubeconfig_path = "/k";
  cluster.distribution = "k3s";
  cluster.created_at = "2026-01-01T00:00:00+00:00";
  return cluster;
}

using Inventory = testing::WorkspaceDatabaseTest;

// The second save reuses id "s1" without a key path, links or its own creation time. Name and
// optional fields follow the new record, so the key path and links disappear. `created_at` and
// `last_used_at` keep the first save's values, even though `resaved` carries later ones.
TEST_F(Inventory, ServerUpsertKeepsCreationAndLastUseAndClearsLeftOutFields) {
  auto server = make_server("s1", "web");
  server.key_path = "~/.ssh/id";
  server.last_used_at = "2026-02-01T00:00:00+00:00";
  server.links = {{"Grafana", "https://g"}};
  ASSERT_TRUE(save_server(*state_.db.lock(), server));
  EXPECT_EQ(list_servers(*state_.db.lock())->at(0).last_used_at, "2026-02-01T00:00:00+00:00");

  auto resaved = make_server("s1", "web-2");
  resaved.created_at = "2030-01-01T00:00:00+00:00";
  resaved.last_used_at = "2030-01-01T00:00:00+00:00";
  ASSERT_TRUE(save_server(*state_.db.lock(), resaved));
  const auto listed = list_servers(*state_.db.lock());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(json::write(*listed).dump(),
            R"([{"id":"s1","name":"web-2","environment":"staging","host":"10.0.0.1","port":2222,"username":"deploy",)"
            R"("authType":"ssh_key","tags":[],"links":[],"linkedSecretIds":[],)"
            R"("lastUsedAt":"2026-02-01T00:00:00+00:00","createdAt":"2026-01-01T00:00:00+00:00"}])");
}

// Names sort by bytes, so "Zeta" (upper-case Z) comes before "alpha". Deleting an id that is not
// there still succeeds.
TEST_F(Inventory, ServersSortByNameBytesAndDeletesIgnoreUnknownIds) {
  ASSERT_TRUE(save_server(*state_.db.lock(), make_server("a", "alpha")));
  ASSERT_TRUE(save_server(*state_.db.lock(), make_server("z", "Zeta")));
  auto listed = list_servers(*state_.db.lock());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->at(0).name, "Zeta");
  EXPECT_EQ(listed->at(1).name, "alpha");
  EXPECT_TRUE(delete_server(*state_.db.lock(), "unknown"));
  EXPECT_TRUE(delete_server(*state_.db.lock(), "z"));
  EXPECT_EQ(list_servers(*state_.db.lock())->size(), 1u);
}

// Both `credential_secret_id` and `group_id` are foreign keys. A refused save leaves no row
// behind. "g-dev" is accepted, so the fixture's database already holds that group.
TEST_F(Inventory, ForeignKeys) {
  auto server = make_server("s1", "web");
  server.credential_secret_id = "no-such-secret";
  EXPECT_EQ(save_server(*state_.db.lock(), server).error().text(), "database error: FOREIGN KEY constraint failed");
  server.credential_secret_id.reset();
  server.group_id = "g-nope";
  EXPECT_EQ(save_server(*state_.db.lock(), server).error().text(), "database error: FOREIGN KEY constraint failed");
  EXPECT_TRUE(list_servers(*state_.db.lock())->empty());
  server.group_id = "g-dev";
  EXPECT_TRUE(save_server(*state_.db.lock(), server));
  EXPECT_EQ(list_servers(*state_.db.lock())->at(0).group_id, "g-dev");
}

// Raw rows skip the writer's checks. Row a: port 70000 reads as 4464 (70000 − 65536). Its tags are
// not JSON, its links are an object instead of an array, and its linked ids have trailing text, so
// all three lists read empty. Row b: one link without a url empties the whole links list. Row c:
// the array form of a link reads.
TEST_F(Inventory, RowsReadLeniently) {
  run(R"(INSERT INTO servers (id, name, environment, host, port, username, auth_type, tags, links, linked_sids, created_at)
         VALUES ('a', 'a', 'e', 'h', 70000, 'u', 'password', 'not json', '{"label":"l","url":"u"}', '["x"] trailing', 't'),
                ('b', 'b', 'e', 'h', 22, 'u', 'password', '["t"]', '[{"label":"l","url":"u"},{"label":"no url"}]', '[]', 't'),
                ('c', 'c', 'e', 'h', 22, 'u', 'password', '[]', '[["l","u"]]', '[]', 't'))");
  const auto listed = list_servers(*state_.db.lock());
  ASSERT_TRUE(listed) << listed.error().text();
  EXPECT_EQ(listed->at(0).port, 4464);
  EXPECT_TRUE(listed->at(0).tags.empty());
  EXPECT_TRUE(listed->at(0).links.empty());
  EXPECT_TRUE(listed->at(0).linked_secret_ids.empty());
  EXPECT_EQ(listed->at(1).tags, (std::vector<std::string>{"t"}));
  EXPECT_TRUE(listed->at(1).links.empty());
  EXPECT_EQ(listed->at(2).links, (std::vector<InfraLink>{{"l", "u"}}));

  // A column that holds the wrong kind of value fails the whole list.
  run("UPDATE servers SET port = 'twenty-two' WHERE id = 'c'");
  // Unlike list columns, a scalar column holding the wrong storage type fails the whole listing,
  // and the error names the column's index and name.
  EXPECT_EQ(list_servers(*state_.db.lock()).error().text(),
            "database error: Invalid column type Text at index: 4, name: port");
  run("UPDATE servers SET port = 22, host = X'68' WHERE id = 'c'");
  EXPECT_EQ(list_servers(*state_.db.lock()).error().text(),
            "database error: Invalid column type Blob at index: 3, name: host");
  // Only the error kind is checked here, not its message.
  run("UPDATE servers SET host = CAST(X'FF' AS TEXT) WHERE id = 'c'");
  EXPECT_EQ(list_servers(*state_.db.lock()).error().kind(), ErrorKind::Db);
}

// The listing's text is written row by row through one record that every row is read into:
// a field the row before had (a key path, three tags, a link) must not show in a row without
// it, and lists stored in any other form than the writer's own read as they always have.
TEST_F(Inventory, TheWrittenListingIsTheListOfRecordsWritten) {
  // Row a fills every optional field and the rows after it leave them empty. Each writer reads
  // into one shared record, so a field left over from row a would show up in a later row. Rows c
  // to f hold escaped strings and malformed lists to compare how the two readers treat them.
  run(R"(INSERT INTO servers (id, name, environment, host, port, username, auth_type, key_path, credential_sid,
           description, notes, tags, links, linked_sids, group_id, last_used_at, created_at)
         VALUES ('a', 'a', 'e', 'h', 22, 'u', 'ssh_key', '/k/long/enough/to/leave/the/short/form', NULL, 'd', 'n',
                 '["one","two","three"]', '[{"label":"l","url":"u"}]', '["x"]', 'g-prod', 'then', 't'),
                ('b', 'b', 'e', 'h', 70000, 'u', 'password', NULL, NULL, NULL, NULL, '["t"]', '[]', '[]', NULL,
                 NULL, 't'),
                ('c', 'c', 'e', 'h', 22, 'u', 'password', 'k', NULL, '', NULL, '["a", "b"]', 'not json',
                 '["x"] trailing', NULL, NULL, 't'),
                ('d', 'd', 'e', 'h', 22, 'u', 'password', NULL, NULL, NULL, NULL, '["\u00e9\"q","Ю\t"]', '[]',
                 '["",""]', NULL, NULL, 't'),
                ('e', 'e', 'e', 'h', 22, 'u', 'password', NULL, NULL, NULL, NULL, '["a",]', '[]', '["a""b"]', NULL,
                 NULL, 't'),
                ('f', 'f', 'e', 'h', 22, 'u', 'password', NULL, NULL, NULL, NULL, '["q\"]', '[["l","u"]]', '[',
                 NULL, NULL, 't'))");
  // Computed only when called, after `list_servers_text` has run, from the record list serialised
  // compactly.
  const auto expected = [&] { return json::compact_text(list_servers(*state_.db.lock()).value()).text; };
  const auto written = list_servers_text(*state_.db.lock());
  ASSERT_TRUE(written) << written.error().text();
  EXPECT_EQ(written->text, expected());
  // Row b follows row a, yet shows none of a's optional keys. Its port 70000 is written as 4464.
  EXPECT_NE(written->text.find(R"("id":"b","name":"b","environment":"e","host":"h","port":4464,"username":"u",)"
                               R"("authType":"password","tags":["t"],"links":[],"linkedSecretIds":[],"createdAt":"t"})"),
            std::string::npos)
      << written->text;
  EXPECT_NE(written->text.find(R"("tags":["é\"q","Ю\t"],"links":[],"linkedSecretIds":["",""])"), std::string::npos)
      << written->text;

  // Only c1 exists when its tags, notes and last use are set. c2, saved afterwards, must not
  // inherit them in the cluster text listing.
  ASSERT_TRUE(save_cluster(*state_.db.lock(), make_cluster("c1", "a")));
  run("UPDATE clusters SET tags = '[\"x\",\"y\"]', notes = 'n', last_used_at = 'then'");
  ASSERT_TRUE(save_cluster(*state_.db.lock(), make_cluster("c2", "b")));
  const std::string clusters = json::compact_text(list_clusters(*state_.db.lock()).value()).text;
  EXPECT_EQ(list_clusters_text(*state_.db.lock())->text, clusters);

  // A row that cannot be read, after rows that could, fails the whole listing as the list does.
  run("UPDATE servers SET port = 'twenty-two' WHERE id = 'e'");
  EXPECT_EQ(list_servers_text(*state_.db.lock()).error().text(),
            "database error: Invalid column type Text at index: 4, name: port");
  // Tag bytes that `list_servers` refuses must fail the text form with the same message.
  run("UPDATE servers SET port = 22, tags = CAST(X'5B22FF225D' AS TEXT) WHERE id = 'e'");
  const std::string refused = list_servers(*state_.db.lock()).error().text();
  EXPECT_EQ(list_servers_text(*state_.db.lock()).error().text(), refused);
}

// On a cluster upsert, `auto_discovered` and the name follow the new record, and notes are cleared
// because `resaved` has none. `created_at` and `last_used_at` keep the first save's values.
TEST_F(Inventory, ClusterUpsertKeepsCreationAndLastUse) {
  auto cluster = make_cluster("c1", "prod");
  cluster.last_used_at = "2026-02-01T00:00:00+00:00";
  cluster.notes = "n";
  ASSERT_TRUE(save_cluster(*state_.db.lock(), cluster));
  auto resaved = make_cluster("c1", "prod-2");
  resaved.auto_discovered = true;
  resaved.created_at = "2030-01-01T00:00:00+00:00";
  ASSERT_TRUE(save_cluster(*state_.db.lock(), resaved));
  auto listed = list_clusters(*state_.db.lock());
  ASSERT_TRUE(listed);
  EXPECT_EQ(json::write(*listed).dump(),
            R"([{"id":"c1","name":"prod-2","context":"ctx","namespace":"default","kubeconfigPath":"/k",)"
            R"("distribution":"k3s","autoDiscovered":true,"tags":[],"links":[],)"
            R"("lastUsedAt":"2026-02-01T00:00:00+00:00","createdAt":"2026-01-01T00:00:00+00:00"}])");

  // Any nonzero integer in `auto_discovered` reads as true, and links with trailing text read as
  // an empty list, so the listing still succeeds.
  run("UPDATE clusters SET auto_discovered = 7, links = '[]x'");
  listed = list_clusters(*state_.db.lock());
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->at(0).auto_discovered);
  // Deleting twice succeeds both times; a missing id is not an error.
  EXPECT_TRUE(delete_cluster(*state_.db.lock(), "c1"));
  EXPECT_TRUE(delete_cluster(*state_.db.lock(), "c1"));
  EXPECT_TRUE(list_clusters(*state_.db.lock())->empty());
}

}  // namespace
}  // namespace tessak
