#include "commands/arguments.hpp"

#include <gtest/gtest.h>

#include "common/json/record.hpp"

namespace tessak {
namespace {

struct Point {
  std::string id;
  std::uint16_t x = 0;
};

}  // namespace

template <>
struct json::Describe<Point> {
  static constexpr auto record =
      json::describe_record<Point>("Point", json::required("id", &Point::id), json::required("x", &Point::x));
};

template <>
struct RecordTypeOf<"Point"> {
  using type = Point;
};

namespace {

constexpr CommandSpec spec_with(ArgList args) { return {"probe", CommandMode::Sync, args, false, CommandGate::None, "null"}; }

// A row of its own for each case: the arguments' types come from the row.
struct PortRow {
  static constexpr CommandSpec spec = spec_with({{"port", ArgKind::U16}});
};
struct OptionalRow {
  static constexpr CommandSpec spec = spec_with({{"note", ArgKind::OptionalText}, {"limit", ArgKind::OptionalU64}});
};
struct TextRow {
  static constexpr CommandSpec spec = spec_with({{"id", ArgKind::Text}});
};
struct BytesRow {
  static constexpr CommandSpec spec = spec_with({{"bytes", ArgKind::Bytes}});
};
struct RoleRow {
  static constexpr CommandSpec spec = spec_with({{"role", ArgKind::Role}});
};
struct AnyRow {
  static constexpr CommandSpec spec = spec_with({{"settings", ArgKind::AnyJson}});
};
struct PointRow {
  static constexpr CommandSpec spec = spec_with({{"point", ArgKind::Record, "Point"}});
};
struct PointsRow {
  static constexpr CommandSpec spec = spec_with({{"points", ArgKind::RecordList, "Point"}});
};
struct TwoRow {
  static constexpr CommandSpec spec = spec_with({{"a", ArgKind::Text}, {"b", ArgKind::U16}});
};

template <class Row>
Result<Arguments<Row>> read_with(std::string_view args_json) {
  return read_arguments<Row>(json::parse(args_json).value());
}

template <class Row>
std::string failure(std::string_view args_json) {
  auto r = read_with<Row>(args_json);
  return r ? "(read)" : r.error().text();
}

TEST(Arguments, EveryKindAtItsEdges) {
  EXPECT_EQ(read_with<PortRow>(R"({"port":0})").value()["port"_arg], 0);
  EXPECT_EQ(read_with<PortRow>(R"({"port":65535})").value()["port"_arg], 65535);

  const std::string prefix = "invalid args `port` for command `probe`: ";
  const std::pair<const char*, std::string> u16_failures[] = {
      {R"({"port":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"port":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"port":80.5})", "invalid type: floating point `80.5`, expected u16"},
      {R"({"port":"80"})", "invalid type: string \"80\", expected u16"},
      {R"({"port":null})", "invalid type: null, expected u16"},
      {R"({})", "command probe missing required key port"},
      {R"({"port":1,"port":2})", "duplicate field `port`"},
  };
  for (const auto& [args, reason] : u16_failures) EXPECT_EQ(failure<PortRow>(args), prefix + reason) << args;

  for (const char* args : {R"({})", R"({"note":null,"limit":null})"}) {
    const auto r = read_with<OptionalRow>(args);
    ASSERT_TRUE(r) << args;
    EXPECT_FALSE((*r)["note"_arg]);
    EXPECT_FALSE((*r)["limit"_arg]);
  }
  EXPECT_EQ(read_with<OptionalRow>(R"({"limit":18446744073709551615})").value()["limit"_arg], 18446744073709551615ULL);

  EXPECT_EQ(failure<TextRow>(R"({"id":null})"), "invalid args `id` for command `probe`: invalid type: null, expected a string");
  EXPECT_EQ(read_with<TextRow>(R"({"id":"","other":1})").value()["id"_arg], "");

  EXPECT_EQ(read_with<BytesRow>(R"({"bytes":[0,128,255]})").value()["bytes"_arg],
            (std::vector<std::uint8_t>{0, 128, 255}));
  EXPECT_EQ(failure<BytesRow>(R"({"bytes":[256]})"),
            "invalid args `bytes` for command `probe`: invalid value: integer `256`, expected u8");

  EXPECT_EQ(read_with<RoleRow>(R"({"role":"auditor"})").value()["role"_arg], WorkspaceRole::Auditor);
  EXPECT_EQ(failure<RoleRow>(R"({"role":"boss"})"),
            "invalid args `role` for command `probe`: unknown variant `boss`, expected one of `owner`, `admin`, "
            "`operator`, `reader`, `auditor`");

  EXPECT_TRUE(read_with<AnyRow>(R"({"settings":null})").value()["settings"_arg].is_null());
  EXPECT_EQ(failure<AnyRow>(R"({})"), "invalid args `settings` for command `probe`: command probe missing required key settings");
}

TEST(Arguments, RecordsAsObjectsOrArraysAndLists) {
  EXPECT_EQ(read_with<PointRow>(R"({"point":{"x":3,"id":"a","extra":true}})").value()["point"_arg].x, 3);
  EXPECT_EQ(read_with<PointRow>(R"({"point":["b",4]})").value()["point"_arg].id, "b");
  EXPECT_EQ(failure<PointRow>(R"({"point":{"x":3}})"), "invalid args `point` for command `probe`: missing field `id`");
  EXPECT_EQ(failure<PointRow>(R"({"point":{"id":"a","id":"b","x":1}})"),
            "invalid args `point` for command `probe`: duplicate field `id`");

  EXPECT_EQ(read_with<PointsRow>(R"({"points":[{"id":"a","x":1},["b",2]]})").value()["points"_arg].size(), 2u);
  EXPECT_EQ(failure<PointsRow>(R"({"points":{}})"), "invalid args `points` for command `probe`: invalid type: map, expected a sequence");
}

TEST(Arguments, RefusalsOfSecretArgumentsNameTheKindNotTheValue) {
  EXPECT_EQ(failure<TableRow<"unlock_vault">>(R"({"master":123456789})"),
            "invalid args `master` for command `unlock_vault`: invalid type: number, expected a string");
  EXPECT_EQ(failure<TableRow<"pty_write">>(R"({"sessionId":"s","data":["hunter2"]})"),
            "invalid args `data` for command `pty_write`: invalid type: sequence, expected a string");
  // Ordinary arguments keep the reader's full message.
  EXPECT_EQ(failure<TableRow<"delete_server">>(R"({"id":7})"),
            "invalid args `id` for command `delete_server`: invalid type: integer `7`, expected a string");
}

TEST(Arguments, TheFirstBadArgumentHidesLaterOnes) {
  EXPECT_EQ(failure<TwoRow>(R"({"b":"x"})"), "invalid args `a` for command `probe`: command probe missing required key a");
}

}  // namespace
}  // namespace tessak
