/*
 * Tests the single stored settings value, kept as JSON text in row 1 of `app_settings`. It is
 * saved and read through `save_settings` and `get_settings`, and checked raw through `outside_`.
 */
#include "infrastructure/settings/settings_store.hpp"

#include <gtest/gtest.h>

#include "common/json/parse.hpp"
#include "infrastructure/workspace_database.hpp"

namespace tessak {
namespace {

class Settings : public testing::WorkspaceDatabaseTest {
 protected:
  // Reads the raw text that `save_settings` stored, without the reader's sorting.
  std::string stored_text() {
    auto statement = outside_.prepare("SELECT json FROM app_settings WHERE id = 1");
    EXPECT_TRUE(statement && *statement->step());
    return *statement->get<std::string>(0);
  }
};

TEST_F(Settings, NullBeforeAnySave) {
  const auto settings = get_settings(*state_.db.lock());
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->is_null());
}

// Keys are sorted at every depth, including inside objects held in arrays, both in the stored text
// and in the answer.
TEST_F(Settings, KeysSortedAtEveryDepth) {
  const auto value = json::parse(R"({"terminal":{"theme":"dark","fontSize":13},"appearance":[{"z":1,"a":2}],"a":null})");
  ASSERT_TRUE(value);
  ASSERT_TRUE(save_settings(*state_.db.lock(), *value));
  const std::string sorted = R"({"a":null,"appearance":[{"a":2,"z":1}],"terminal":{"fontSize":13,"theme":"dark"}})";
  EXPECT_EQ(stored_text(), sorted);
  EXPECT_EQ(json::to_compact(*get_settings(*state_.db.lock())), sorted);

  // Whatever order a row written elsewhere has, it is answered sorted.
  run(R"(UPDATE app_settings SET json = '{"b":{"y":1,"x":2},"a":1.5}')");
  EXPECT_EQ(json::to_compact(*get_settings(*state_.db.lock())), R"({"a":1.5,"b":{"x":2,"y":1}})");
}

TEST_F(Settings, NullIsAValueAndBadStoredTextIsAnError) {
  // A JSON null is stored as the text "null" and read back as null.
  ASSERT_TRUE(save_settings(*state_.db.lock(), json::Value{}));
  EXPECT_EQ(stored_text(), "null");
  EXPECT_TRUE(get_settings(*state_.db.lock())->is_null());

  // Truncated JSON is an error of kind Other, carrying the parser's position, and the stored text
  // is left as it was.
  run("UPDATE app_settings SET json = '{\"a\":'");
  const auto broken = get_settings(*state_.db.lock());
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), ErrorKind::Other);
  EXPECT_EQ(broken.error().text(), "EOF while parsing a value at line 1 column 5");
  EXPECT_EQ(stored_text(), "{\"a\":");
}

}  // namespace
}  // namespace tessak
