/*
 * Checks the statement cache behind Connection::prepare. A statement taken from prepare goes back
 * to its connection when the Statement object is destroyed, and a later prepare of the same text
 * returns that handle again, reset and with its bindings cleared. A handle that is still out is
 * not handed out twice, text that fails to prepare is not kept, and statements keep working across
 * a move of their connection and after it closes.
 */
#include "common/sqlite/connection.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tessak::sqlite {
namespace {

using tessak::testing::TempDir;

class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(dir / "t.db");
    ASSERT_TRUE(opened) << opened.error().text();
    db.emplace(std::move(*opened));
    ASSERT_TRUE(db->execute_batch("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
                                  "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"));
  }
  TempDir dir;
  std::optional<Connection> db;
};

// ?1 is used twice, and a NULL ?1 matches every row, so a leftover binding shows up as fewer rows.
constexpr std::string_view kByName = "SELECT id FROM t WHERE name = ?1 OR ?1 IS NULL ORDER BY id";

TEST_F(StatementCacheTest, AStatementComesBackResetAndUnbound) {
  sqlite3_stmt* first_handle = nullptr;
  {
    auto first = db->prepare(kByName);
    ASSERT_TRUE(first);
    first_handle = first->handle();
    ASSERT_TRUE(first->bind_all("b"));
    // The statement is left busy with rows unread, so the reset on return can be seen.
    ASSERT_TRUE(first->step().value());  // left in the middle of its rows
  }
  auto again = db->prepare(kByName);
  ASSERT_TRUE(again);
  // The same handle shows that the statement came from the cache and was not prepared again.
  EXPECT_EQ(again->handle(), first_handle);
  EXPECT_EQ(sqlite3_stmt_busy(again->handle()), 0);
  // The old binding is gone: ?1 is NULL now, so every row matches.
  int rows = 0;
  while (again->step().value()) ++rows;
  EXPECT_EQ(rows, 3);
}

TEST_F(StatementCacheTest, TheSameTextTwiceAtOnceGetsTwoStatements) {
  auto outer = db->prepare(kByName);
  // outer is still out, so the cache must prepare a second handle for the same text.
  auto inner = db->prepare(kByName);
  ASSERT_TRUE(outer && inner);
  EXPECT_NE(outer->handle(), inner->handle());
  ASSERT_TRUE(outer->bind_all("a"));
  ASSERT_TRUE(inner->bind_all("c"));
  ASSERT_TRUE(outer->step().value());
  ASSERT_TRUE(inner->step().value());
  // Each handle keeps its own binding: "a" gives id 1 and "c" gives id 3.
  EXPECT_EQ(outer->get<int>(0).value(), 1);
  EXPECT_EQ(inner->get<int>(0).value(), 3);
}

TEST_F(StatementCacheTest, RefusedTextsStayRefused) {
  for (int round = 0; round < 2; ++round) {
    // The second round shows that the first failure did not leave anything in the cache.
    const auto several = db->prepare("SELECT 1; SELECT 2");
    ASSERT_FALSE(several);
    EXPECT_EQ(several.error().text(), "database error: Multiple statements provided");
  }
}

TEST_F(StatementCacheTest, StatementsMayOutliveOrFollowTheirConnection) {
  auto kept = db->prepare(kByName);
  ASSERT_TRUE(kept);
  Connection moved = std::move(*db);
  db.reset();
  // Assigning over kept destroys the first statement, which goes back to the connection that was
  // moved.
  kept = db.emplace(std::move(moved)).prepare("SELECT COUNT(*) FROM t");  // the first goes back
  ASSERT_TRUE(kept);
  ASSERT_TRUE(kept->step().value());
  EXPECT_EQ(kept->get<int>(0).value(), 3);
  db.reset();  // closed while a statement is still out
  // The statement still answers after its connection has closed.
  EXPECT_EQ(kept->column_count(), 1);
}

TEST_F(StatementCacheTest, ACachedStatementSeesALaterSchema) {
  // This caches "SELECT *" while t has two columns.
  ASSERT_TRUE(db->query_row("SELECT * FROM t", [](const Statement& s) -> Result<int> { return s.column_count(); }));
  ASSERT_TRUE(db->execute_batch("ALTER TABLE t ADD COLUMN extra TEXT"));
  const auto columns = db->query_row("SELECT * FROM t", [](const Statement& s) -> Result<int> { return s.column_count(); });
  ASSERT_TRUE(columns) << columns.error().text();
  // After the ALTER the same text reports three columns, not the two from the cached statement.
  EXPECT_EQ(*columns, 3);
}

}  // namespace
}  // namespace tessak::sqlite
