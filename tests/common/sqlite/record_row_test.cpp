/*
 * Reads table rows into a record type by matching column names to the record's fields. Host is
 * described once as a JSON record; RowColumns then maps secretId to column sid and gives shownOnly
 * no column, and other fields read from their names in snake case, such as lastUsedBy from
 * last_used_by. read_records<Host> walks a prepared statement and builds one Host per row. The
 * tests check that column order, letter case and extra columns do not matter, that a missing or
 * mistyped column fails the whole read, and how out-of-range values and a bad list come out.
 */
#include "common/sqlite/record_row.hpp"

#include <gtest/gtest.h>

#include "common/sqlite/connection.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

struct Host {
  std::string id;
  std::uint16_t port = 0;
  bool pinned = false;
  std::optional<std::string> lastUsedBy;
  std::vector<std::string> tags;
  std::optional<std::string> secret_id;
  std::optional<std::string> shown_only;
};

}  // namespace
}  // namespace tessak

template <>
struct tessak::json::Describe<tessak::Host> {
  // tags is a required list that is read from a text column holding JSON.
  static constexpr auto record = describe_record<Host>(
      "Host", required("id", &Host::id), required("port", &Host::port), required("pinned", &Host::pinned),
      optional("lastUsedBy", &Host::lastUsedBy), required("tags", &Host::tags),
      optional("secretId", &Host::secret_id), optional("shownOnly", &Host::shown_only));
};

template <>
struct tessak::sqlite::RowColumns<tessak::Host> {
  // An empty column name means the field has no column and is never filled from the row.
  static constexpr std::array<ColumnRule, 2> rules{{{"secretId", "sid"}, {"shownOnly", ""}}};
};

namespace tessak::sqlite {
namespace {

using tessak::testing::TempDir;

class RecordRow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(dir / "t.db");
    ASSERT_TRUE(opened) << opened.error().text();
    db.emplace(std::move(*opened));
    // Row a holds values past its fields' ranges, port 70000 and pinned 2, and row b holds a tags
    // text that is not a list.
    ASSERT_TRUE(db->execute_batch(
        "CREATE TABLE hosts (id TEXT, port INTEGER, pinned INTEGER, last_used_by TEXT, tags TEXT, sid TEXT);"
        "INSERT INTO hosts VALUES ('a', 70000, 2, NULL, '[\"x\",\"y\"]', 's1');"
        "INSERT INTO hosts VALUES ('b', 22, 0, 'me', 'not a list', NULL);"));
  }

  Result<std::vector<Host>> hosts(std::string_view sql) {
    // A failed prepare returns its error before any row is read.
    auto statement = TRY(db->prepare(sql));
    return read_records<Host>(statement);
  }

  TempDir dir;
  std::optional<Connection> db;
};

// Every field comes from its own column whatever the SELECT's order: the two text columns and
// the two integer columns trade places here without trading values.
TEST_F(RecordRow, FieldsComeFromTheirColumnsInAnyOrder) {
  // The third query differs in the case of ID and Sid and adds a column that no field asks for;
  // the result must be the same.
  for (const std::string_view sql :
       {"SELECT id, port, pinned, last_used_by, tags, sid FROM hosts ORDER BY id",
        "SELECT sid, tags, last_used_by, pinned, port, id FROM hosts ORDER BY id",
        "SELECT pinned, ID, Sid, port, tags, last_used_by, 'extra' AS unused FROM hosts ORDER BY id"}) {
    const auto read = hosts(sql);
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_EQ(read->size(), 2u) << sql;
    const Host& a = read->at(0);
    EXPECT_EQ(a.id, "a") << sql;
    EXPECT_EQ(a.port, 4464) << sql;  // the low 16 bits of 70000
    // pinned reads 2 as true and 0 as false.
    EXPECT_TRUE(a.pinned) << sql;
    EXPECT_FALSE(a.lastUsedBy) << sql;
    EXPECT_EQ(a.tags, (std::vector<std::string>{"x", "y"})) << sql;
    EXPECT_EQ(a.secret_id, "s1") << sql;
    // shownOnly has no column, so it stays empty.
    EXPECT_FALSE(a.shown_only) << sql;
    const Host& b = read->at(1);
    EXPECT_EQ(b.port, 22) << sql;
    EXPECT_FALSE(b.pinned) << sql;
    EXPECT_EQ(b.lastUsedBy, "me") << sql;
    // A tags text that is not a JSON list gives an empty list instead of failing the read.
    EXPECT_TRUE(b.tags.empty()) << sql;
    EXPECT_FALSE(b.secret_id) << sql;
  }
}

TEST_F(RecordRow, AMissingColumnOrAColumnOfAnotherTypeFailsTheQuery) {
  const auto missing = hosts("SELECT id, port, pinned, tags, sid FROM hosts");
  ASSERT_FALSE(missing);
  // The error names the SQL column, not the record field lastUsedBy.
  EXPECT_EQ(missing.error().text(), "database error: Invalid column name: last_used_by");

  // port is read from last_used_by, whose NULL and text values cannot fill the integer field, so
  // the read fails instead of converting them.
  const auto mistyped = hosts("SELECT id, last_used_by AS port, pinned, last_used_by, tags, sid FROM hosts ORDER BY id");
  ASSERT_FALSE(mistyped);
  EXPECT_EQ(mistyped.error().kind(), ErrorKind::Db);
}

TEST_F(RecordRow, StatementReadsOneColumnByName) {
  auto statement = db->prepare("SELECT port, id FROM hosts ORDER BY id").value();
  ASSERT_TRUE(statement.step().value());
  EXPECT_EQ(statement.get<std::string>("id").value(), "a");
  // Names match without regard to case, and a 64-bit read gives the full 70000.
  EXPECT_EQ(statement.get<std::int64_t>("PORT").value(), 70000);
  EXPECT_EQ(statement.get<std::string>("nope").error().text(), "database error: Invalid column name: nope");
}

}  // namespace
}  // namespace tessak::sqlite
