#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/guarded.hpp"
#include "common/sqlite/connection.hpp"
#include "infrastructure/activity/activity_entry.hpp"

namespace tessak {

// Adds one row for an opened SSH or Kubernetes session. Bookkeeping only: when anyone holds
// the database lock the row is dropped at once rather than waited for, and a failed insert
// is dropped too. A session opened away from the thread that takes commands passes
// `still_current`, which is asked with the lock held: the row is dropped when the workspace the
// session was opened in is no longer the one whose database this is.
void record_activity(Guarded<sqlite::Connection>& db, std::string_view kind, std::string_view target,
                     const std::optional<std::string>& ref_id, const std::function<bool()>& still_current = {});

// The newest 30 rows, newest first.
Result<std::vector<ActivityEntry>> list_activity(sqlite::Connection& db);

}  // namespace tessak
