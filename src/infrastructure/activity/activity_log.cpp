/*
 * Writes and lists rows of the activity table. Recording never waits on the database. It gives up
 * when the guard's lock is taken, when the workspace check fails, or when the busy timeout cannot
 * be read or set to zero, and the insert's result is ignored. Listing returns the newest rows by
 * `at`.
 */
#include "infrastructure/activity/activity_log.hpp"

#include <chrono>

#include "common/sqlite/record_row.hpp"
#include "common/time.hpp"
#include "common/uuid.hpp"

namespace tessak {
namespace {

constexpr std::int64_t kListedActivity = 30;

// 8-4-4-4-12, lower case.
std::string hyphenated_uuid_v4() {
  // Slices the digit string at 8, 4, 4, 4 and the rest, so 32 digits become the 36-character form.
  const std::string digits = uuid_v4_simple();
  return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4) +
         "-" + digits.substr(20);
}

// Runs `insert` without waiting on a write lock that another connection holds on the file,
// then puts the connection's busy timeout back.
template <class F>
void without_busy_wait(sqlite::Connection& db, F&& insert) {
  auto previous = db.query_row("PRAGMA busy_timeout", [](const sqlite::Statement& row) {
    return row.get<std::int64_t>(0);
  });
  // If the current timeout cannot be read or cleared, nothing is inserted.
  if (!previous || !db.set_busy_timeout(std::chrono::milliseconds(0))) return;
  insert();
  (void)db.set_busy_timeout(std::chrono::milliseconds(*previous));
}

}  // namespace

void record_activity(Guarded<sqlite::Connection>& database, std::string_view kind, std::string_view target,
                     const std::optional<std::string>& ref_id, const std::function<bool()>& still_current) {
  const std::string id = hyphenated_uuid_v4();
  const std::string at = now_rfc3339();
  auto db = database.try_lock();
  // An empty `still_current` means no workspace check.
  if (!db || (still_current && !still_current())) return;
  without_busy_wait(**db, [&] {
    (void)(*db)->execute("INSERT INTO activity (id, kind, target, ref_id, at) VALUES (?1,?2,?3,?4,?5)", id, kind,
                         target, ref_id, at);
  });
}

Result<std::vector<ActivityEntry>> list_activity(sqlite::Connection& db) {
  // Sorting compares `at` as stored; the limit is bound as the statement's only parameter.
  auto statement = TRY(db.prepare("SELECT id, kind, target, ref_id, at FROM activity ORDER BY at DESC LIMIT ?1"));
  TRY_STATUS(statement.bind_all(kListedActivity));
  return sqlite::read_records<ActivityEntry>(statement);
}

}  // namespace tessak
