#pragma once

#include <chrono>
#include <string>

namespace tessak {

using SystemTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// RFC 3339 in UTC with "+00:00" and the shortest of 0, 3, 6 or 9 fraction digits that holds
// the time exactly: "2026-12-14T15:18:10+00:00", "…10.250+00:00".
std::string format_rfc3339(SystemTime time);
std::string now_rfc3339();

// File-name stamps: "2026-12-14T15-18-10Z" and "20261214-151810".
std::string file_stamp_dashed(SystemTime time);
std::string file_stamp_compact(SystemTime time);
// Change-id stamp with milliseconds: "20261214151810123".
std::string change_id_stamp(SystemTime time);

SystemTime now();

}  // namespace tessak
