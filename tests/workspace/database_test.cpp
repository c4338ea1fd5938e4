#include "workspace/database.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/planted_links.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;

// Skips SQLite's own sqlite_-prefixed objects and sorts by name, so the lists can be compared
// exactly.
std::vector<std::string> names(sqlite::Connection& db, const std::string& type) {
  auto statement = db.prepare("SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%' ORDER BY name").value();
  EXPECT_TRUE(statement.bind_all(type));
  std::vector<std::string> out;
  while (statement.step().value()) out.push_back(statement.get<std::string>(0).value());
  return out;
}

std::int64_t count(sqlite::Connection& db, const std::string& sql) {
  return db.query_row(sql, [](const sqlite::Statement& s) { return s.get<std::int64_t>(0); }).value();
}

// Only the exact lowercase "local_app_data" puts tessak.db at the root. Any other kind, including
// one that differs only in case, gets data/tessak.sqlite.
TEST(Database, PathDependsOnTheStorageKind) {
  EXPECT_EQ(database_path("/w", "local_app_data"), std::filesystem::path("/w/tessak.db"));
  EXPECT_EQ(database_path("/w", "local_folder"), std::filesystem::path("/w/data/tessak.sqlite"));
  EXPECT_EQ(database_path("/w", "Local_App_Data"), std::filesystem::path("/w/data/tessak.sqlite"));
}

// The second opening brings the deleted g-dev group back, so the count is 3 again, but it keeps
// the renamed "Prod". Seed rows are therefore added when missing and never overwritten.
TEST(Database, OpeningCreatesTheSchemaInWalModeAndIsRepeatable) {
  TempDir dir;
  const auto path = dir / "tessak.db";
  {
    auto db = open_database(path);
    ASSERT_TRUE(db) << db.error().text();
    EXPECT_EQ(names(*db, "table"), (std::vector<std::string>{"activity", "app_settings", "clusters", "recent_sessions",
                                                              "secrets", "server_groups", "servers", "vault_meta"}));
    EXPECT_EQ(names(*db, "index"), (std::vector<std::string>{"idx_activity_at", "idx_recent_closed", "idx_secrets_cat",
                                                              "idx_servers_env", "idx_servers_group"}));
    EXPECT_EQ(db->query_row("PRAGMA journal_mode", [](const sqlite::Statement& s) { return s.get<std::string>(0); }).value(),
              "wal");
    EXPECT_EQ(count(*db, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM server_groups"), 3);
    ASSERT_TRUE(db->execute("DELETE FROM server_groups WHERE id = 'g-dev'"));
    ASSERT_TRUE(db->execute("UPDATE server_groups SET name = 'Prod' WHERE id = 'g-prod'"));
  }
  auto db = open_database(path).value();
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM server_groups"), 3);
  EXPECT_EQ(db.query_row("SELECT name FROM server_groups WHERE id = 'g-prod'",
                         [](const sqlite::Statement& s) { return s.get<std::string>(0); })
                .value(),
            "Prod");
}

// A server may not name a missing group, but a NULL credential and a NULL group are allowed.
// Deleting the referenced secret and group leaves s2 with both columns NULL. app_settings accepts
// only the row with id 1.
TEST(Database, ConstraintsHold) {
  TempDir dir;
  auto db = open_database(dir / "t.db").value();
  const char* insert_server =
      "INSERT INTO servers (id, name, environment, host, username, auth_type, credential_sid, group_id, created_at) "
      "VALUES (?1, 'n', 'production', 'h', 'u', 'password', ?2, ?3, 't')";
  EXPECT_EQ(db.execute(insert_server, "s1", nullptr, "g-none").error().text(),
            "database error: FOREIGN KEY constraint failed");
  ASSERT_TRUE(db.execute(insert_server, "s1", nullptr, nullptr));
  ASSERT_TRUE(db.execute("INSERT INTO secrets (id, name, category, nonce, ciphertext, created_at, updated_at) "
                         "VALUES ('k1', 'n', 'c', x'00', x'00', 't', 't')"));
  ASSERT_TRUE(db.execute(insert_server, "s2", "k1", "g-prod"));
  ASSERT_TRUE(db.execute("DELETE FROM secrets WHERE id = 'k1'"));
  ASSERT_TRUE(db.execute("DELETE FROM server_groups WHERE id = 'g-prod'"));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM servers WHERE id = 's2' AND credential_sid IS NULL AND group_id IS NULL"), 1);
  EXPECT_EQ(db.execute("INSERT INTO app_settings (id, json) VALUES (2, '{}')").error().text(),
            "database error: CHECK constraint failed: id = 1");
}

// The missing parent folders of the target are created. A file that already exists is refused and
// keeps its bytes.
TEST(Database, VacuumIntoMakesANewFileOnly) {
  TempDir dir;
  auto db = open_database(dir / "t.db").value();
  const auto copy = dir / "nested" / "deeper" / "copy.db";
  ASSERT_TRUE(vacuum_into(db, copy));
  auto copied = open_database(copy).value();
  EXPECT_EQ(count(copied, "SELECT COUNT(*) FROM server_groups"), 3);

  const auto taken = dir / "taken.db";
  std::ofstream(taken) << "keep";
  EXPECT_EQ(vacuum_into(db, taken).error().text(), "database already exists at " + taken.string());
  EXPECT_EQ(read_file_text(taken).value(), "keep");
}

// The database and the journals SQLite makes beside it as it goes (a rollback journal at each
// write, the write-ahead log when that mode is switched on) are reached through the folder held
// open: after the folder was moved away and a link put at its name, every write still lands in
// the database, each journal beside it, and nothing where the link leads. The connection alone
// holds the folder, until its journals are gone.
TEST(Database, JournalsAreMadeInTheHeldFolderNotWhereItsNameLeads) {
  TempDir dir;
  std::filesystem::create_directories(dir / "team" / "data");
  std::filesystem::create_directories(dir / "elsewhere" / "data");
  // Counts this process's open descriptors through /proc, to show the connection releases the held
  // folder when it closes.
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto descriptors_before = open_descriptors();
  {
    auto db =
        open_database(DatabaseLocation{open_folder_following_own_links(dir / "team" / "data").value(), "tessak.sqlite"})
            .value();
    // The rollback-journal mode comes first, so the table's creation already makes a journal in
    // the held folder.
    ASSERT_TRUE(db.execute_batch("PRAGMA journal_mode = DELETE; CREATE TABLE kept (x TEXT);"));
    // The real folder is moved away and a link to elsewhere takes its name. Any journal opened by
    // path would now land under elsewhere.
    std::filesystem::rename(dir / "team", dir / "moved");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "team");
    for (const char* mode : {"DELETE", "WAL"}) {
      const auto written = db.execute_batch(std::string("PRAGMA journal_mode = ") + mode +
                                            "; INSERT INTO kept VALUES ('" + mode + "');");
      ASSERT_TRUE(written) << mode << ": " << written.error().text();
      EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere" / "data")) << mode;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere" / "data"));
  EXPECT_EQ(open_descriptors(), descriptors_before);
  // After closing, only the database itself is left in the moved folder, and its journals are
  // gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "moved" / "data"), std::filesystem::directory_iterator()),
            1);
  auto moved = open_database(dir / "moved" / "data" / "tessak.sqlite").value();
  // Two rows: one inserted under each journal mode while the link stood in the folder's place.
  EXPECT_EQ(count(moved, "SELECT COUNT(*) FROM kept"), 2);
}

// A folder at the database's path gives a Db-kind error, and its text ends with that path.
TEST(Database, UnopenableFileIsADbError) {
  TempDir dir;
  std::filesystem::create_directories(dir / "folder.db");
  auto db = open_database(dir / "folder.db");
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().kind(), ErrorKind::Db);
  EXPECT_EQ(db.error().text(), "database error: unable to open database file: " + (dir / "folder.db").string());
}

}  // namespace
}  // namespace tessak
