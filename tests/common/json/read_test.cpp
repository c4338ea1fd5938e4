/*
 * Checks the JSON reader. parse turns text into a Value, read<T> converts a Value using the
 * Describe records for structs, and read_text does both and adds the line and column of a failure.
 * Messages name what was found and what was expected for out-of-range numbers, wrong types,
 * missing or duplicate fields, wrong lengths and unknown variants. The last test checks that
 * pretty and compact output keep insertion order. It also checks that with_sorted_keys sorts keys
 * at every depth, inside arrays too.
 */
#include "common/json/read.hpp"

#include <gtest/gtest.h>

#include "common/json/record.hpp"
#include "common/json/write.hpp"

namespace tessak::json {
namespace {

// When parse fails, the test is marked failed and an empty Value is returned, so callers still
// have something to read.
Value parsed(std::string_view text) {
  auto v = parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Value{});
}

// Returns the message of a failed read, or an empty string if the read succeeds, so the comparison
// shows the difference.
template <class T>
std::string read_error(std::string_view text) {
  auto v = read<T>(parsed(text));
  EXPECT_FALSE(v.has_value()) << text;
  return v ? "" : v.error().message;
}

TEST(JsonRead, U16AtItsEdges) {
  EXPECT_EQ(read<std::uint16_t>(parsed("0")).value(), 0);
  EXPECT_EQ(read<std::uint16_t>(parsed("65535")).value(), 65535);
  // Integers outside 0 to 65535 are an invalid value, while every other JSON kind, floats
  // included, is an invalid type.
  const std::pair<const char*, const char*> failures[] = {
      {"65536", "invalid value: integer `65536`, expected u16"},
      {"-1", "invalid value: integer `-1`, expected u16"},
      {"80.5", "invalid type: floating point `80.5`, expected u16"},
      {"\"80\"", "invalid type: string \"80\", expected u16"},
      {"null", "invalid type: null, expected u16"},
      {"true", "invalid type: boolean `true`, expected u16"},
      {"[]", "invalid type: sequence, expected u16"},
      {"{}", "invalid type: map, expected u16"},
  };
  for (const auto& [text, message] : failures) EXPECT_EQ(read_error<std::uint16_t>(text), message) << text;
}

TEST(JsonRead, ScalarsAndLists) {
  // The escaped surrogate pair must join into one four-byte UTF-8 character, not two separate
  // ones.
  EXPECT_EQ(read<std::string>(parsed(R"("a\u00e9\ud83d\ude00")")).value(), "a\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(read_error<std::string>("5"), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(read_error<bool>("\"true\""), "invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(read<std::uint64_t>(parsed("18446744073709551615")).value(), 18446744073709551615ULL);
  EXPECT_EQ(read<std::vector<std::uint8_t>>(parsed("[0,255]")).value(), (std::vector<std::uint8_t>{0, 255}));
  // Each element is checked against the element type, so 256 fails as a u8.
  EXPECT_EQ(read_error<std::vector<std::uint8_t>>("[1,256]"), "invalid value: integer `256`, expected u8");
  // null reads as an empty optional, not as an error.
  EXPECT_FALSE(read<std::optional<std::string>>(parsed("null")).value().has_value());
}

struct Sample {
  std::string id;
  std::uint16_t port = 0;
  std::optional<std::string> note;
};

}  // namespace

template <>
struct Describe<Sample> {
  static constexpr auto record = describe_record<Sample>("Sample", required("id", &Sample::id),
                                                         required("port", &Sample::port),
                                                         optional("note", &Sample::note));
};

namespace {

TEST(JsonRead, RecordsAsObjectsOrArrays) {
  // The unknown key extra is ignored and key order does not matter; the absent note stays empty.
  const auto a = read<Sample>(parsed(R"({"port":22,"id":"x","extra":1})")).value();
  EXPECT_EQ(a.id, "x");
  EXPECT_EQ(a.port, 22);
  EXPECT_FALSE(a.note);
  // An array is read by position in the description's order: id, port, note.
  const auto b = read<Sample>(parsed(R"(["y",80,"n"])")).value();
  EXPECT_EQ(b.id, "y");
  EXPECT_EQ(b.note, "n");
  EXPECT_FALSE(read<Sample>(parsed(R"({"id":"x","port":1,"note":null})")).value().note);

  EXPECT_EQ(read_error<Sample>(R"({"port":22})"), "missing field `id`");
  EXPECT_EQ(read_error<Sample>(R"({"id":"a","id":"b","port":1})"), "duplicate field `id`");
  EXPECT_EQ(read_error<Sample>(R"({"id":"a","port":"1"})"), "invalid type: string \"1\", expected u16");
  // The array form needs all three elements even though note is optional.
  EXPECT_EQ(read_error<Sample>(R"(["a"])"), "invalid length 1, expected struct Sample with 3 elements");
  EXPECT_EQ(read_error<Sample>("\"a\""), "invalid type: string \"a\", expected struct Sample");
}

TEST(JsonRead, VariantsNameTheirChoices) {
  enum class Role { Owner, Admin, Reader };
  static constexpr std::pair<std::string_view, Role> roles[] = {
      {"owner", Role::Owner}, {"admin", Role::Admin}, {"reader", Role::Reader}};
  EXPECT_EQ(read_variant<Role>(parsed("\"admin\""), "Role", roles).value(), Role::Admin);
  // Matching is case-sensitive, and the error lists the choices in table order.
  EXPECT_EQ(read_variant<Role>(parsed("\"Admin\""), "Role", roles).error().message,
            "unknown variant `Admin`, expected one of `owner`, `admin`, `reader`");
}

TEST(JsonRead, TextErrorsCarryTheirPosition) {
  const std::pair<const char*, const char*> cases[] = {
      {"{\n  \"id\": \"a\",\n", "EOF while parsing an object at line 3 column 0"},
      {"{\"id\": \"a\"} x", "trailing characters at line 1 column 13"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"id\":\"a\",\"port\":70000}", "invalid value: integer `70000`, expected u16 at line 1 column 22"},
      {"{\n  \"port\": 1\n}", "missing field `id` at line 3 column 1"},
  };
  for (const auto& [text, message] : cases) {
    const auto result = read_text<Sample>(text);
    ASSERT_FALSE(result) << text;
    // Text and conversion errors both come back as ErrorKind::Other.
    EXPECT_EQ(result.error().kind(), ErrorKind::Other);
    EXPECT_EQ(result.error().text(), message) << text;
  }
}

TEST(JsonWrite, PrettyAndCompactForms) {
  Json record = Json::object();
  record["b"] = 1;
  record["a"] = Json::array({true, nullptr});
  record["c"] = Json::object();
  // Keys keep insertion order (b before a), and an empty object prints as {} even in pretty form.
  EXPECT_EQ(to_pretty(record), "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null\n  ],\n  \"c\": {}\n}");
  EXPECT_EQ(to_compact(record), R"({"b":1,"a":[true,null],"c":{}})");
  // with_sorted_keys also sorts nested objects and objects inside arrays, while leaving array
  // order as it is.
  EXPECT_EQ(to_compact(with_sorted_keys(Json::parse(R"({"z":{"y":1,"x":[{"b":1,"a":2}]},"a":0})"))),
            R"({"a":0,"z":{"x":[{"a":2,"b":1}],"y":1}})");
}

}  // namespace
}  // namespace tessak::json
