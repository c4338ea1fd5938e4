/*
 * Tests yaml_text, which gives a node's value only when it is text under the YAML core schema.
 * Quoted, block and !!str scalars count. Plain numbers, booleans, nulls, other tags, collections,
 * empty values and missing nodes give nothing.
 */
#include "infrastructure/discovery/yaml_text.hpp"

#include <yaml-cpp/yaml.h>

#include <gtest/gtest.h>

namespace tessak {
namespace {

std::optional<std::string> text_of(const std::string& scalar) { return yaml_text(YAML::Load("v: " + scalar)["v"]); }

TEST(YamlText, PlainScalarsAreTypedByTheCoreSchema) {
  for (const char* typed : {"123", "-7", "+0", "0o17", "0x1F", "1.5", ".5", "1.", "1e3", "-2.5E-3", "+.inf", ".NaN",
                            "true", "False", "NULL", "~"}) {
    EXPECT_FALSE(text_of(typed)) << typed;
  }
  // Near misses such as 0x, 0o8 and 1e are not numbers, and YAML 1.1 words like yes and on are
  // text.
  for (const char* text : {"prod", "1.2.3", "0x", "0o8", "1e", "e3", "yes", "on", ".", "1_000", "0b1"}) {
    EXPECT_EQ(text_of(text), text) << text;
  }
}

TEST(YamlText, QuotedBlockAndTaggedScalarsAreText) {
  EXPECT_EQ(text_of("'123'"), "123");
  EXPECT_EQ(text_of("\"\""), "");
  EXPECT_EQ(text_of("!!str 7"), "7");
  EXPECT_EQ(text_of("|\n  lines"), "lines");
  EXPECT_FALSE(text_of("!!int 7"));
  EXPECT_FALSE(text_of(""));
  EXPECT_FALSE(text_of("[a]"));
  EXPECT_FALSE(yaml_text(YAML::Load("v: 1")["missing"]));
}

}  // namespace
}  // namespace tessak
