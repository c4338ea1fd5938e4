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

namespace {

CommandSpec spec_with(std::vector<ArgSpec> args) { return {"probe", CommandMode::Sync, std::move(args), false, CommandGate::None, "null"}; }

Result<Arguments> read_with(const CommandSpec& spec, std::string_view args_json) {
  RecordParsers parsers{{"Point", RecordParser::of<Point>()}};
  return read_arguments(spec, json::parse(args_json).value(), parsers);
}

std::string failure(const CommandSpec& spec, std::string_view args_json) {
  auto r = read_with(spec, args_json);
  return r ? "(read)" : r.error().text();
}

TEST(Arguments, EveryKindAtItsEdges) {
  const auto u16 = spec_with({{"port", ArgKind::U16}});
  EXPECT_EQ(read_with(u16, R"({"port":0})")->u16("port"), 0);
  EXPECT_EQ(read_with(u16, R"({"port":65535})")->u16("port"), 65535);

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
  for (const auto& [args, reason] : u16_failures) EXPECT_EQ(failure(u16, args), prefix + reason) << args;

  const auto optional = spec_with({{"note", ArgKind::OptionalText}, {"limit", ArgKind::OptionalU64}});
  for (const char* args : {R"({})", R"({"note":null,"limit":null})"}) {
    const auto r = read_with(optional, args);
    ASSERT_TRUE(r) << args;
    EXPECT_FALSE(r->optional_text("note"));
    EXPECT_FALSE(r->optional_u64("limit"));
  }
  EXPECT_EQ(read_with(optional, R"({"limit":18446744073709551615})")->optional_u64("limit"), 18446744073709551615ULL);

  const auto text = spec_with({{"id", ArgKind::Text}});
  EXPECT_EQ(failure(text, R"({"id":null})"), "invalid args `id` for command `probe`: invalid type: null, expected a string");
  EXPECT_EQ(read_with(text, R"({"id":"","other":1})")->text("id"), "");

  const auto bytes = spec_with({{"bytes", ArgKind::Bytes}});
  EXPECT_EQ(read_with(bytes, R"({"bytes":[0,128,255]})")->bytes("bytes"), (std::vector<std::uint8_t>{0, 128, 255}));
  EXPECT_EQ(failure(bytes, R"({"bytes":[256]})"),
            "invalid args `bytes` for command `probe`: invalid value: integer `256`, expected u8");

  const auto role = spec_with({{"role", ArgKind::Role}});
  EXPECT_EQ(read_with(role, R"({"role":"auditor"})")->role("role"), WorkspaceRole::Auditor);
  EXPECT_EQ(failure(role, R"({"role":"boss"})"),
            "invalid args `role` for command `probe`: unknown variant `boss`, expected one of `owner`, `admin`, "
            "`operator`, `reader`, `auditor`");

  const auto any = spec_with({{"settings", ArgKind::AnyJson}});
  EXPECT_TRUE(read_with(any, R"({"settings":null})")->json("settings").is_null());
  EXPECT_EQ(failure(any, R"({})"), "invalid args `settings` for command `probe`: command probe missing required key settings");
}

TEST(Arguments, RecordsAsObjectsOrArraysAndLists) {
  const auto one = spec_with({{"point", ArgKind::Record, "Point"}});
  EXPECT_EQ(read_with(one, R"({"point":{"x":3,"id":"a","extra":true}})")->record<Point>("point").x, 3);
  EXPECT_EQ(read_with(one, R"({"point":["b",4]})")->record<Point>("point").id, "b");
  EXPECT_EQ(failure(one, R"({"point":{"x":3}})"), "invalid args `point` for command `probe`: missing field `id`");
  EXPECT_EQ(failure(one, R"({"point":{"id":"a","id":"b","x":1}})"),
            "invalid args `point` for command `probe`: duplicate field `id`");

  const auto list = spec_with({{"points", ArgKind::RecordList, "Point"}});
  EXPECT_EQ(read_with(list, R"({"points":[{"id":"a","x":1},["b",2]]})")->record_list<Point>("points").size(), 2u);
  EXPECT_EQ(failure(list, R"({"points":{}})"), "invalid args `points` for command `probe`: invalid type: map, expected a sequence");
}

TEST(Arguments, RefusalsOfSecretArgumentsNameTheKindNotTheValue) {
  const auto unlock = *find_command("unlock_vault");
  EXPECT_EQ(failure(unlock, R"({"master":123456789})"),
            "invalid args `master` for command `unlock_vault`: invalid type: number, expected a string");
  EXPECT_EQ(failure(*find_command("pty_write"), R"({"sessionId":"s","data":["hunter2"]})"),
            "invalid args `data` for command `pty_write`: invalid type: sequence, expected a string");
  // Ordinary arguments keep the reader's full message.
  EXPECT_EQ(failure(*find_command("delete_server"), R"({"id":7})"),
            "invalid args `id` for command `delete_server`: invalid type: integer `7`, expected a string");
}

TEST(Arguments, TheFirstBadArgumentHidesLaterOnes) {
  const auto spec = spec_with({{"a", ArgKind::Text}, {"b", ArgKind::U16}});
  EXPECT_EQ(failure(spec, R"({"b":"x"})"), "invalid args `a` for command `probe`: command probe missing required key a");
}

}  // namespace
}  // namespace tessak
