#pragma once

#include <vector>

#include "application/app_state.hpp"
#include "common/error.hpp"
#include "infrastructure/activity/activity_entry.hpp"

namespace tessak {

// Every stored session, newest `closedAt` first.
Result<std::vector<RecentSession>> list_recent_sessions(AppState& state);

// Replaces the stored list with `sessions` in one transaction; on any failure the earlier
// list stays.
Status save_recent_sessions(AppState& state, const std::vector<RecentSession>& sessions);

}  // namespace tessak
