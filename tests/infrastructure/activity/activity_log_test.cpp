// tessak-label: threaded

#include "infrastructure/activity/activity_log.hpp"

#include <chrono>
#include <future>
#include <regex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "infrastructure/activity/activity_entry.hpp"
#include "infrastructure/workspace_database.hpp"

namespace tessak {
namespace {

using ActivityLog = testing::WorkspaceDatabaseTest;

// The second call passes no reference. Every stored id must be a version 4 UUID, with the fixed 4
// and one of 8, 9, a or b in its variant nibble, and every time must carry a UTC offset.
TEST_F(ActivityLog, RecordsRowsWithUuidAndTime) {
  record_activity(state_.db, "ssh", "web", std::string("srv-1"));
  record_activity(state_.db, "kubernetes", "prod", std::nullopt);
  const auto entries = list_activity(*state_.db.lock());
  ASSERT_TRUE(entries) << entries.error().text();
  ASSERT_EQ(entries->size(), 2u);
  for (const auto& entry : *entries) {
    EXPECT_TRUE(std::regex_match(entry.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << entry.id;
    EXPECT_TRUE(entry.at.ends_with("+00:00"));
  }
  // The test does not rely on the listing order of these two rows, so it picks the ssh row by its
  // kind.
  const auto& ssh = entries->at(0).kind == "ssh" ? entries->at(0) : entries->at(1);
  EXPECT_EQ(ssh.target, "web");
  EXPECT_EQ(ssh.ref_id, "srv-1");
}

// Rows go in directly with seconds 00 to 34, so their order is known. Odd i gets a reference and
// even i gets NULL. Of 35 rows only the newest 30 come back, id34 down to id5, and a NULL
// reference leaves refId out of the JSON.
TEST_F(ActivityLog, ListsTheNewest30NewestFirst) {
  for (int i = 0; i < 35; ++i) {
    const auto ref = i % 2 ? "'ref'" : "NULL";
    run(fmt::format("INSERT INTO activity VALUES ('id{}', 'ssh', 't', {}, '2026-01-01T00:00:{:02}+00:00')", i, ref, i));
  }
  const auto entries = list_activity(*state_.db.lock());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 30u);
  EXPECT_EQ(entries->front().id, "id34");
  EXPECT_EQ(entries->back().id, "id5");
  const auto json = json::write(*entries);
  EXPECT_EQ(json[0].dump(), R"({"id":"id34","kind":"ssh","target":"t","at":"2026-01-01T00:00:34+00:00"})");
  EXPECT_EQ(json[1].dump(), R"({"id":"id33","kind":"ssh","target":"t","refId":"ref","at":"2026-01-01T00:00:33+00:00"})");
}

// A second thread holds the database lock until released. record_activity must return within a
// second and drop the row rather than wait. With the lock free, a later call stores one row.
TEST_F(ActivityLog, SkippedWithoutWaitingWhileTheDatabaseIsHeld) {
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    auto db = state_.db.lock();
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  const auto started = std::chrono::steady_clock::now();
  record_activity(state_.db, "ssh", "web", std::nullopt);
  const auto waited = std::chrono::steady_clock::now() - started;
  release.set_value();
  holder.join();

  EXPECT_LT(waited, std::chrono::seconds(1));
  EXPECT_TRUE(list_activity(*state_.db.lock())->empty());
  record_activity(state_.db, "ssh", "web", std::nullopt);
  EXPECT_EQ(list_activity(*state_.db.lock())->size(), 1u);
}

// BEGIN IMMEDIATE takes SQLite's write lock, so the insert meets a busy database and must give up
// at once rather than wait out the busy timeout. The timeout must then read 5000 ms again.
TEST_F(ActivityLog, SkippedWithoutWaitingWhileAnotherConnectionWrites) {
  run("BEGIN IMMEDIATE");
  const auto started = std::chrono::steady_clock::now();
  record_activity(state_.db, "ssh", "web", std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  run("COMMIT");
  EXPECT_TRUE(list_activity(*state_.db.lock())->empty());
  // The connection waits for busy files again afterwards.
  auto timeout = state_.db.lock()->query_row("PRAGMA busy_timeout", [](const sqlite::Statement& row) {
    return row.get<std::int64_t>(0);
  });
  EXPECT_EQ(timeout, 5000);
  record_activity(state_.db, "ssh", "web", std::nullopt);
  EXPECT_EQ(list_activity(*state_.db.lock())->size(), 1u);
}

// With the table gone, the insert fails inside record_activity without reporting anything. The
// failure only shows when list_activity names the missing table.
TEST_F(ActivityLog, AFailedInsertIsDropped) {
  run("DROP TABLE activity");
  record_activity(state_.db, "ssh", "web", std::nullopt);
  EXPECT_EQ(list_activity(*state_.db.lock()).error().text(), "database error: no such table: activity");
}

}  // namespace
}  // namespace tessak
