#pragma once

#include <vector>

#include "common/error.hpp"
#include "common/sqlite/connection.hpp"
#include "infrastructure/activity/activity_entry.hpp"

namespace tessak {

// Every stored session, newest `closedAt` first.
Result<std::vector<RecentSession>> list_recent_sessions(sqlite::Connection& db);

// Replaces the stored list with `sessions` in one transaction; on any failure the earlier
// list stays.
Status save_recent_sessions(sqlite::Connection& db, const std::vector<RecentSession>& sessions);

}  // namespace tessak
