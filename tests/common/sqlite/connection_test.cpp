/*
 * Tests Connection against a fresh SQLite file: binding numbered parameters, reading columns
 * through a reader passed to query_row, the exact error texts each layer reports, transactions,
 * and how open treats paths. SetUp opens a new database in its own temporary folder and creates
 * table t, so no test sees another's rows. Every failure is checked through error().text(), which
 * prefixes SQLite's or the wrapper's message with "database error: ". query_row runs the
 * statement, hands the first row to the reader and returns the reader's Result, so a reader's
 * error ends the query with that error.
 */
#include "common/sqlite/connection.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tessak::sqlite {
namespace {

using tessak::testing::TempDir;

class SqliteConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(dir / "t.db");
    ASSERT_TRUE(opened) << opened.error().text();
    db.emplace(std::move(*opened));
    ASSERT_TRUE(db->execute_batch("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, data BLOB, n INTEGER);"));
  }
  TempDir dir;
  std::optional<Connection> db;
};

TEST_F(SqliteConnection, BindsNumberedParametersAndReadsColumns) {
  const std::vector<std::uint8_t> bytes{0, 1, 2};
  // Arguments bind to ?1 through ?4 in order; the empty optional binds NULL for n, and the byte
  // vector reads back equal through the blob column below.
  auto changed = db->execute("INSERT INTO t (id, name, data, n) VALUES (?1, ?2, ?3, ?4)", 1, "alpha", bytes,
                             std::optional<std::int64_t>{});
  ASSERT_TRUE(changed) << changed.error().text();
  // execute returns the number of rows changed: one insert gives 1.
  EXPECT_EQ(*changed, 1);
  auto row = db->query_row(
      "SELECT name, data, n FROM t WHERE id = ?1",
      [](const Statement& s) -> Result<std::tuple<std::string, std::vector<std::uint8_t>, std::optional<int>>> {
        // Each TRY returns early with that column's error, so the tuple is built only when all
        // three reads succeed.
        return std::tuple{TRY(s.get<std::string>(0)), TRY(s.get<std::vector<std::uint8_t>>(1)),
                          TRY(s.get<std::optional<int>>(2))};
      },
      1);
  ASSERT_TRUE(row) << row.error().text();
  EXPECT_EQ(std::get<0>(*row), "alpha");
  EXPECT_EQ(std::get<1>(*row), bytes);
  // A NULL read as std::optional<int> is an empty optional, not an error.
  EXPECT_FALSE(std::get<2>(*row).has_value());
}

TEST_F(SqliteConnection, LayerFailuresCarryTheirTexts) {
  // 5000000000 does not fit in 32 bits; it is there for the std::int32_t read further down.
  ASSERT_TRUE(db->execute("INSERT INTO t (id, name, n) VALUES (1, 'a', 5000000000)"));
  const auto text_of = [&](auto result) { return result ? std::string("ok") : result.error().text(); };
  // execute refuses a statement that yields rows instead of running it and dropping them.
  EXPECT_EQ(text_of(db->execute("SELECT 1")), "database error: Execute returned results - did you mean to call query?");
  // With no row the reader is never called and query_row itself fails.
  EXPECT_EQ(text_of(db->query_row("SELECT name FROM t WHERE id = 2", [](const Statement&) -> Result<int> { return 0; })),
            "database error: Query returned no rows");
  // The unbound ?1 is caught before the statement runs, with both counts in the text.
  EXPECT_EQ(text_of(db->execute("INSERT INTO t (id) VALUES (?1)")),
            "database error: Wrong number of parameters passed to query. Got 0, needed 1");
  EXPECT_EQ(text_of(db->prepare("SELECT 1; SELECT 2")), "database error: Multiple statements provided");
  // Syntax errors add the SQL text and the byte offset of the error to SQLite's message.
  EXPECT_EQ(text_of(db->prepare("SELEC 1")), "database error: near \"SELEC\": syntax error in SELEC 1 at offset 0");
  // The view is 9 bytes long and holds the NUL at position 8, so the text is refused rather than
  // cut short at the NUL.
  EXPECT_EQ(text_of(db->prepare(std::string_view("SELECT 1\0", 9))),
            "database error: nul byte found in provided data at position: 8");
  const auto read = [&](auto reader) {
    return db->query_row("SELECT name, n FROM t WHERE id = 1", reader);
  };
  // Types are checked, not converted: the text name is not read as an integer.
  EXPECT_EQ(text_of(read([](const Statement& s) { return s.get<std::int64_t>(0); })),
            "database error: Invalid column type Text at index: 0, name: name");
  // An integer read into a narrower type is range-checked, not truncated.
  EXPECT_EQ(text_of(read([](const Statement& s) { return s.get<std::int32_t>(1); })),
            "database error: Integer 5000000000 out of range at index 1");
  // The query has two columns, so index 2 is out of range.
  EXPECT_EQ(text_of(read([](const Statement& s) { return s.get<std::string>(2); })),
            "database error: Invalid column index: 2");
  // Constraint failures come back as SQLite's own message.
  EXPECT_EQ(text_of(db->execute("INSERT INTO t (id) VALUES (1)")),
            "database error: UNIQUE constraint failed: t.id");
}

TEST_F(SqliteConnection, TextThatIsNotUtf8IsAConversionError) {
  // The second byte is not valid UTF-8, and the CAST keeps the bytes as they are, which the later
  // read reports as a conversion error at index 1.
  ASSERT_TRUE(db->execute("INSERT INTO t (id, name) VALUES (1, CAST(X'61FF' AS TEXT))"));
  auto name = db->query_row("SELECT name FROM t", [](const Statement& s) { return s.get<std::string>(0); });
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().text(),
            "database error: Conversion error from type Text at index: 0, invalid utf-8 sequence of 1 bytes from index 1");
}

TEST_F(SqliteConnection, TransactionRollsBackUnlessCommitted) {
  {
    // This transaction ends without commit when it leaves scope, so the insert of id 1 is rolled
    // back.
    auto tx = Transaction::begin(*db);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db->execute("INSERT INTO t (id) VALUES (1)"));
  }
  {
    auto tx = Transaction::begin(*db);
    ASSERT_TRUE(db->execute("INSERT INTO t (id) VALUES (2)"));
    ASSERT_TRUE(tx->commit());
  }
  auto count = db->query_row("SELECT COUNT(*), MAX(id) FROM t", [](const Statement& s) -> Result<std::pair<int, int>> {
    return std::pair{TRY(s.get<int>(0)), TRY(s.get<int>(1))};
  });
  ASSERT_TRUE(count);
  // One row whose largest id is 2 means only the committed insert survived.
  EXPECT_EQ(*count, std::pair(1, 2));
}

TEST(SqliteOpen, FailureNamesThePathAndUriNamesStayPlainFiles) {
  TempDir dir;
  // open does not create the missing folders, and the error names the full path.
  auto missing = Connection::open(dir / "no" / "such" / "x.db");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "database error: unable to open database file: " + (dir / "no/such/x.db").string());

  // With URI names off, "file:" is part of an ordinary relative name and options are ignored.
  const auto cwd = std::filesystem::current_path();
  // The working directory is process-wide; it is restored right after open so a failing assertion
  // below cannot leave it changed.
  std::filesystem::current_path(dir.path());
  auto uri = Connection::open("file:x.db?mode=memory");
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(uri) << uri.error().text();
  ASSERT_TRUE(uri->execute_batch("CREATE TABLE x (a)"));
  // The whole string, query part included, became a file name on disk, so mode=memory had no
  // effect.
  EXPECT_TRUE(std::filesystem::exists(dir / "file:x.db?mode=memory"));
}

}  // namespace
}  // namespace tessak::sqlite
