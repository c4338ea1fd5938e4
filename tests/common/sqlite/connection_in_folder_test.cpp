// tessak-label: threaded

// SQLite keeps one record of a database's shared memory per process, named after the file name of
// the connection that made it, and removes that file by that name when the process's last
// connection to the database closes. The names here hold a folder's descriptor number, which the
// system gives out again once it is closed: a name that outlived its descriptor would lead that
// removal into whichever folder got the number next.
#include "common/sqlite/connection_in_folder.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/sqlite3_cli.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using testing::sqlite3_cli;
using testing::TempDir;

class SqliteInHeldFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(one_);
    fs::create_directories(two_);
  }

  // The folder's database in WAL mode, through an opening of the folder of its own that only
  // the connection keeps.
  static std::optional<sqlite::Connection> open_in(const fs::path& folder) {
    auto opened = open_sqlite_in_folder(open_root_as_given(folder).value(), "db.sqlite");
    EXPECT_TRUE(opened) << opened.error().text();
    if (!opened) return std::nullopt;
    EXPECT_TRUE(opened->set_busy_timeout(std::chrono::milliseconds(5000)));
    EXPECT_TRUE(opened->execute_batch("PRAGMA journal_mode = WAL; CREATE TABLE IF NOT EXISTS t (x INTEGER);"));
    return std::move(*opened);
  }

  static std::int64_t rows(sqlite::Connection& connection) {
    return connection.query_row("SELECT count(*) FROM t", [](const sqlite::Statement& s) { return s.get<std::int64_t>(0); })
        .value();
  }

  TempDir dir_;
  fs::path one_ = dir_ / "one";
  fs::path two_ = dir_ / "two";
};

// The first of two connections to one database closes first; the folder opened next (which may
// get the first one's descriptor number) holds a database that another process writes in turn
// with this one. The last close of the first database removes its own journals only.
TEST_F(SqliteInHeldFolders, TheLastCloseOfADatabaseOpenedTwiceLeavesTheNextFoldersFilesAlone) {
  auto first = open_in(one_);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->execute("INSERT INTO t VALUES (1)"));
  auto second = open_in(one_);
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->execute("INSERT INTO t VALUES (2)"));
  first.reset();
  auto other = open_in(two_);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->execute("INSERT INTO t VALUES (0)"));
  EXPECT_EQ(rows(*second), 2);
  second.reset();

  EXPECT_TRUE(fs::exists(two_ / "db.sqlite-shm"));
  EXPECT_TRUE(fs::exists(two_ / "db.sqlite-wal"));
  EXPECT_FALSE(fs::exists(one_ / "db.sqlite-shm"));
  EXPECT_FALSE(fs::exists(one_ / "db.sqlite-wal"));

  constexpr int kTurns = 10;
  for (int turn = 1; turn <= kTurns; ++turn) {
    EXPECT_TRUE(other->execute("INSERT INTO t VALUES (?1)", turn));
    EXPECT_EQ(sqlite3_cli(two_ / "db.sqlite", "INSERT INTO t VALUES (" + std::to_string(-turn) + ");"), "") << turn;
  }
  EXPECT_EQ(rows(*other), 1 + 2 * kTurns);
  other.reset();
  EXPECT_EQ(sqlite3_cli(two_ / "db.sqlite", "PRAGMA integrity_check; SELECT count(*), sum(x) FROM t;"),
            "ok\n" + std::to_string(1 + 2 * kTurns) + "|0\n");
  EXPECT_EQ(sqlite3_cli(one_ / "db.sqlite", "SELECT count(*) FROM t;"), "2\n");
}

}  // namespace
}  // namespace tessak
