#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "common/json/read.hpp"
#include "infrastructure/activity/activity_entry.hpp"

namespace tessak {

// Keys in field order; `refId` left out when absent.
nlohmann::ordered_json serialize_activity(const std::vector<ActivityEntry>& entries);
nlohmann::ordered_json serialize_recent_sessions(const std::vector<RecentSession>& sessions);

}  // namespace tessak

namespace tessak::json {

template <>
struct Reader<RecentSession> {
  static ReadResult<RecentSession> read(const Value& value);
};

}  // namespace tessak::json
