/*
 * Tests that save_recent_sessions replaces the whole stored list with the sessions given.
 * list_recent_sessions must return them newest closedAt first, leaving refId out of the JSON when
 * absent. A save that fails part way must leave the earlier list in place and no transaction open.
 */
#include "infrastructure/activity/recent_sessions.hpp"

#include <gtest/gtest.h>

#include "infrastructure/activity/activity_entry.hpp"
#include "infrastructure/workspace_database.hpp"

namespace tessak {
namespace {

// Builds an ssh session whose title comes from its id, so id "a" gets "title a".
RecentSession session(std::string id, std::string closed_at, std::optional<std::string> ref_id = std::nullopt) {
  std::string title = "title " + id;
  return {std::move(id), "ssh", std::move(title), std::move(ref_id), std::move(closed_at)};
}

using RecentSessions = testing::WorkspaceDatabaseTest;

TEST_F(RecentSessions, StoredAsGivenAndListedNewestFirst) {
  EXPECT_TRUE(list_recent_sessions(*state_.db.lock())->empty());
  ASSERT_TRUE(save_recent_sessions(*state_.db.lock(), {session("a", "2026-01-01T00:00:00+00:00", "srv"),
                                                       session("b", "2026-01-03T00:00:00+00:00")}));
  const auto listed = list_recent_sessions(*state_.db.lock());
  ASSERT_TRUE(listed);
  EXPECT_EQ(json::write(*listed).dump(),
            R"([{"id":"b","kind":"ssh","title":"title b","closedAt":"2026-01-03T00:00:00+00:00"},)"
            R"({"id":"a","kind":"ssh","title":"title a","refId":"srv","closedAt":"2026-01-01T00:00:00+00:00"}])");

  // Each save replaces rather than appends. Saving one session after two leaves one, and saving
  // none leaves an empty list.
  ASSERT_TRUE(save_recent_sessions(*state_.db.lock(), {session("c", "2026-01-02T00:00:00+00:00")}));
  EXPECT_EQ(list_recent_sessions(*state_.db.lock())->size(), 1u);
  ASSERT_TRUE(save_recent_sessions(*state_.db.lock(), {}));
  EXPECT_TRUE(list_recent_sessions(*state_.db.lock())->empty());
}

TEST_F(RecentSessions, AFailedSaveKeepsTheEarlierList) {
  ASSERT_TRUE(save_recent_sessions(*state_.db.lock(), {session("keep", "2026-01-01T00:00:00+00:00")}));
  // Both sessions carry the id dup, so the second insert breaks the UNIQUE constraint after the
  // first has gone in. The list must still hold only "keep".
  const auto failed = save_recent_sessions(*state_.db.lock(), {session("dup", "1"), session("dup", "2")});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "database error: UNIQUE constraint failed: recent_sessions.id");
  const auto listed = list_recent_sessions(*state_.db.lock());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->at(0).id, "keep");
  // No transaction was left open behind the failure.
  EXPECT_TRUE(save_recent_sessions(*state_.db.lock(), {session("next", "3")}));
}

}  // namespace
}  // namespace tessak
