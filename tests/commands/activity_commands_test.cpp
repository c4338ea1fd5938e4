/*
 * Exercises the activity, recent-session and settings commands over a workspace database. Rows are
 * inserted with run, commands are sent with call or error_of, and setting reader_ makes later
 * calls run with the Reader role.
 */
#include <gtest/gtest.h>

#include "commands/inventory_command_fixture.hpp"

namespace tessak {
namespace {

using ActivityCommands = testing::CommandsOverWorkspaceDatabase;

TEST_F(ActivityCommands, ActivityIsAnAuditRead) {
  run("INSERT INTO activity VALUES ('a1', 'ssh', 'web', NULL, '2026-01-01T00:00:00+00:00')");
  EXPECT_EQ(call("list_activity").raw, R"([{"id":"a1","kind":"ssh","target":"web","at":"2026-01-01T00:00:00+00:00"}])");
  // Switching to Reader turns the same read into a refusal.
  reader_ = true;
  EXPECT_EQ(error_of("list_activity"), "workspace role Reader cannot read audit activity");
}

TEST_F(ActivityCommands, RecentSessionsReplacedWholeOrNotAtAll) {
  reader_ = true;  // not gated
  EXPECT_EQ(call("list_recent_sessions").raw, "[]");
  // Sessions may be objects or positional arrays. The listing shows b before a and leaves out a
  // refId that was never given.
  EXPECT_EQ(call("save_recent_sessions",
                 R"({"sessions":[{"id":"a","kind":"local","title":"Shell","closedAt":"1"},)"
                 R"(["b","ssh","web","srv","2"]]})")
                .raw,
            "null");
  EXPECT_EQ(call("list_recent_sessions").raw,
            R"([{"id":"b","kind":"ssh","title":"web","refId":"srv","closedAt":"2"},)"
            R"({"id":"a","kind":"local","title":"Shell","closedAt":"1"}])");
  // Both failing saves leave the earlier two sessions in place, so a save replaces the whole list
  // or nothing.
  EXPECT_EQ(error_of("save_recent_sessions", R"({"sessions":[{"id":"c","kind":"ssh","closedAt":"3"}]})"),
            "invalid args `sessions` for command `save_recent_sessions`: missing field `title`");
  EXPECT_EQ(error_of("save_recent_sessions",
                     R"({"sessions":[{"id":"d","kind":"k","title":"t","closedAt":"4"},)"
                     R"({"id":"d","kind":"k","title":"t","closedAt":"5"}]})"),
            "database error: UNIQUE constraint failed: recent_sessions.id");
  EXPECT_EQ(call("list_recent_sessions").value.size(), 2u);
  EXPECT_EQ(call("save_recent_sessions", R"({"sessions":[]})").raw, "null");
  EXPECT_EQ(call("list_recent_sessions").raw, "[]");
}

TEST_F(ActivityCommands, SettingsStoredWholeWithSortedKeys) {
  EXPECT_EQ(call("get_settings").raw, "null");
  EXPECT_EQ(error_of("save_settings", "{}"),
            "invalid args `settings` for command `save_settings`: command save_settings missing required key settings");
  // Keys come back sorted at every depth, inside arrays too, and saving null clears the settings.
  EXPECT_EQ(call("save_settings", R"({"settings":{"z":{"b":1,"a":[{"d":0,"c":0}]},"y":true}})").raw, "null");
  EXPECT_EQ(call("get_settings").raw, R"({"y":true,"z":{"a":[{"c":0,"d":0}],"b":1}})");
  EXPECT_EQ(call("save_settings", R"({"settings":null})").raw, "null");
  EXPECT_EQ(call("get_settings").raw, "null");
}

}  // namespace
}  // namespace tessak
