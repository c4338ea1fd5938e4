/*
 * Checks that compact_text, which writes a described record straight to compact JSON text, matches
 * building a tree with write and printing it with to_compact. Awkward covers the field kinds and
 * absence rules a record description can use. Its strings are filled with texts that stress
 * escaping and invalid UTF-8, so any difference between the two writers shows up as a failed
 * comparison for that text.
 */
#include "common/json/compact_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tessak {
namespace {

// A nested record, so that lists of records and the optional fields inside them go through both
// writers.
struct Leaf {
  std::string label;
  std::optional<std::string> url;
};

// All members keep their defaults in the empty case, which leaves every optional absent and every
// list empty.
struct Awkward {
  std::string text;
  std::optional<std::string> omitted;
  std::optional<std::string> nulled;
  std::vector<std::string> list;
  std::vector<Leaf> leaves;
  std::uint16_t port = 0;
  std::int64_t big = 0;
  bool flag = false;
  float score = 0;
  std::filesystem::path file;
  std::optional<std::vector<std::string>> maybe_list;
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<Leaf> {
  static constexpr auto record =
      describe_record<Leaf>("Leaf", required("label", &Leaf::label), optional("url", &Leaf::url));
};
template <>
struct Describe<Awkward> {
  // The key te"xt needs escaping. omitted and nulled differ only in WhenAbsent::null, and list is
  // defaulted, so each absence rule is compared.
  static constexpr auto record = describe_record<Awkward>(
      "Awkward", required("te\"xt", &Awkward::text), optional("omitted", &Awkward::omitted),
      optional("nulled", &Awkward::nulled, WhenAbsent::null), defaulted("list", &Awkward::list),
      required("leaves", &Awkward::leaves), required("port", &Awkward::port), required("big", &Awkward::big),
      required("flag", &Awkward::flag), required("score", &Awkward::score), required("file", &Awkward::file),
      optional("maybeList", &Awkward::maybe_list, WhenAbsent::null));
};
}  // namespace tessak::json

namespace tessak::json {
namespace {

// Text the tree writer has its own rules for: escapes, control characters, DEL, non-ASCII, and
// bytes that are not UTF-8 (cut short, overlong, surrogates, beyond U+10FFFF).
const std::vector<std::string> kAwkwardTexts = {
    "",
    "plain",
    "quote \" and backslash \\ and slash /",
    "\b\f\n\r\t",
    std::string("nul \0 inside", 12),
    "\x01\x1f\x7f",
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x98\x80 \xE2\x80\xA8",
    "\xFF",
    "cut \xC3",
    "overlong \xC0\xAF",
    "surrogate \xED\xA0\x80 end",
    "too high \xF4\x90\x80\x80",
    "mixed \xD0\x9F \xFE \" \x01",
};

TEST(JsonCompactText, WritesWhatTheTreeWriterWritesForAwkwardValues) {
  for (const auto& text : kAwkwardTexts) {
    Awkward record;
    record.text = text;
    record.list = {text, "", text};
    record.leaves = {{text, std::nullopt}, {"x", text}};
    record.port = 65535;
    // The u16 maximum and the int64 minimum test the integer edges.
    record.big = std::numeric_limits<std::int64_t>::min();
    record.flag = true;
    // 2/3 has no exact float form, so both writers must print its digits identically.
    record.score = 2.0f / 3.0f;
    // Joining the text under /tmp sends invalid bytes through the path writer as well.
    record.file = std::filesystem::path("/tmp") / text;
    record.maybe_list = std::vector<std::string>{text};
    EXPECT_EQ(compact_text(record).text, to_compact(write(record))) << text;
  }
}

TEST(JsonCompactText, WritesAbsentFieldsAndEmptyListsLikeTheTreeWriter) {
  const Awkward empty;
  // A default Awkward shows how each absence rule writes a missing value.
  EXPECT_EQ(compact_text(empty).text, to_compact(write(empty)));
  EXPECT_EQ(compact_text(std::vector<Awkward>{}).text, "[]");
  EXPECT_EQ(compact_text(std::vector<Awkward>{empty, empty}).text, to_compact(write(std::vector<Awkward>{empty, empty})));
  // An empty optional record writes null.
  EXPECT_EQ(compact_text(std::optional<Leaf>{}).text, "null");
}

}  // namespace
}  // namespace tessak::json
