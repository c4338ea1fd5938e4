/*
 * Reads and rewrites the recent_sessions table: listing reads every row into RecentSession
 * records, newest first, and saving deletes all rows then inserts the given list inside one
 * transaction.
 */
#include "infrastructure/activity/recent_sessions.hpp"

#include "common/sqlite/record_row.hpp"

namespace tessak {

Result<std::vector<RecentSession>> list_recent_sessions(sqlite::Connection& db) {
  auto statement =
      TRY(db.prepare("SELECT id, kind, title, ref_id, closed_at FROM recent_sessions ORDER BY closed_at DESC"));
  return sqlite::read_records<RecentSession>(statement);
}

Status save_recent_sessions(sqlite::Connection& db, const std::vector<RecentSession>& sessions) {
  // Rolls back when it goes out of scope uncommitted.
  auto transaction = TRY(sqlite::Transaction::begin(db));
  // Clearing first makes the save a full replacement, so saving an empty vector leaves the table
  // empty.
  TRY(db.execute("DELETE FROM recent_sessions"));
  auto insert =
      TRY(db.prepare("INSERT INTO recent_sessions (id, kind, title, ref_id, closed_at) VALUES (?1, ?2, ?3, ?4, ?5)"));
  for (const auto& session : sessions) {
    TRY_STATUS(insert.bind_all(session.id, session.kind, session.title, session.ref_id, session.closed_at));
    TRY(insert.step());
    // Resetting after each step lets the one prepared insert be bound again for the next row.
    TRY_STATUS(insert.reset());
  }
  return transaction.commit();
}

}  // namespace tessak
