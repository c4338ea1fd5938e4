/*
 * Drives the table-driven JSON record layer through a two-level sample. Each Describe
 * specialization lists a type's fields in order, giving each a required, optional or defaulted
 * rule and, for label, a reader of its own. Writing follows table order and each field's absent
 * rule. Reading accepts either an object keyed by name or an array in table order. A refusal's
 * message names the first field that fails.
 */
#include "common/json/record.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

struct Part {
  std::string label;
  std::uint16_t count = 0;
};

struct Sample {
  std::string id;
  std::optional<std::string> note;
  std::optional<std::string> owner;
  std::vector<std::string> tags;
  std::vector<Part> parts;
  bool flag = false;
};

// Reads a label that must not be empty, to show a field with a reader of its own.
json::ReadResult<std::string> read_label(const json::Value& value) {
  auto text = json::read<std::string>(value);
  // A failed plain read passes through unchanged; only a string that read fine but is empty
  // becomes an invalid-value refusal.
  if (text && text->empty()) return std::unexpected(json::invalid_value(value, "a non-empty label"));
  return text;
}

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<Part> {
  static constexpr auto record = describe_record<Part>("Part", required("label", &Part::label, &read_label),
                                                       required("count", &Part::count));
};
template <>
struct Describe<Sample> {
  // WhenAbsent::null makes an empty owner write as null, while the empty note is left out and the
  // defaulted tags write as [].
  static constexpr auto record = describe_record<Sample>(
      "Sample", required("id", &Sample::id), optional("note", &Sample::note),
      optional("owner", &Sample::owner, WhenAbsent::null), defaulted("tags", &Sample::tags),
      defaulted("parts", &Sample::parts), required("flag", &Sample::flag));
};
}  // namespace tessak::json

namespace tessak::json {
namespace {

Value parsed(std::string_view text) {
  auto v = parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Value{});
}

TEST(JsonRecord, WritesInTableOrderWithAbsentRules) {
  Sample sample;
  sample.id = "s1";
  sample.parts = {{"a", 2}};
  EXPECT_EQ(to_compact(write(sample)),
            R"({"id":"s1","owner":null,"tags":[],"parts":[{"label":"a","count":2}],"flag":false})");
  sample.note = "n";
  sample.owner = "o";
  EXPECT_EQ(to_compact(write(std::vector<Sample>{sample})),
            R"([{"id":"s1","note":"n","owner":"o","tags":[],"parts":[{"label":"a","count":2}],"flag":false}])");
}

TEST(JsonRecord, ReadsObjectsAndArraysAndRoundTrips) {
  // Keys may come in any order, the unknown extra key is skipped, and null for note or tags reads
  // as empty.
  const auto object = read<Sample>(parsed(R"({"flag":true,"id":"x","tags":null,"extra":1,"note":null})"));
  ASSERT_TRUE(object.has_value()) << object.error().message;
  EXPECT_EQ(object->id, "x");
  EXPECT_FALSE(object->note.has_value());
  EXPECT_TRUE(object->tags.empty());
  EXPECT_TRUE(object->flag);

  // The array form gives all six fields by position, and each part as the pair [label, count].
  const auto array = read<Sample>(parsed(R"(["y","n",null,["t"],[["p",3]],false])"));
  ASSERT_TRUE(array.has_value()) << array.error().message;
  EXPECT_EQ(array->note, "n");
  EXPECT_EQ(array->parts.at(0).count, 3);
  EXPECT_EQ(to_compact(write(*read<Sample>(parsed(to_compact(write(*array)))))), to_compact(write(*array)));
}

TEST(JsonRecord, RefusalsNameTheFirstFailingFieldAfterDuplicates) {
  // Duplicates are reported ahead of bad values, so case two's flag 1 is never named. Among bad
  // values the first in table order wins, so id is reported before flag. 70000 is past the u16
  // maximum of 65535.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id":"a"})", "missing field `flag`"},
      {R"({"flag":1,"id":"a","id":"b"})", "duplicate field `id`"},
      {R"({"id":5,"flag":1})", "invalid type: integer `5`, expected a string"},
      {R"({"id":"a","parts":[{"label":"","count":1}],"flag":true})",
       "invalid value: string \"\", expected a non-empty label"},
      {R"({"id":"a","parts":[{"label":"l","count":70000}],"flag":true})",
       "invalid value: integer `70000`, expected u16"},
      {R"(["a"])", "invalid length 1, expected struct Sample with 6 elements"},
      {R"("text")", "invalid type: string \"text\", expected struct Sample"},
  };
  for (const auto& [text, message] : cases) {
    const auto result = read<Sample>(parsed(text));
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().message, message) << text;
  }
}

}  // namespace
}  // namespace tessak::json
