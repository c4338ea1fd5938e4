#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tessak {

using SystemTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// RFC 3339 in UTC with "+00:00" and the shortest of 0, 3, 6 or 9 fraction digits that holds
// the time exactly: "2026-12-14T15:18:10+00:00", "…10.250+00:00".
std::string format_rfc3339(SystemTime time);

// The same text written into `out` without allocating, so that a fatal-signal handler may
// use it; answers the number of characters written. Years outside 0 to 9999 are clamped.
inline constexpr std::size_t kRfc3339MaxLength = 35;
std::size_t format_rfc3339_into(SystemTime time, std::span<char, kRfc3339MaxLength> out) noexcept;
std::string now_rfc3339();

// A file's time (a modification time from the file system) as RFC 3339 text; none for a time
// that SystemTime cannot hold (its nanoseconds span the years 1677 to 2262), which would
// otherwise wrap around to another date.
std::optional<std::string> file_time_text(const timespec& time);

// File-name stamps: "2026-12-14T15-18-10Z" and "20261214-151810".
std::string file_stamp_dashed(SystemTime time);
std::string file_stamp_compact(SystemTime time);
// Change-id stamp with milliseconds: "20261214151810123".
std::string change_id_stamp(SystemTime time);

SystemTime now();
// The time as the coarse clock gives it, the clock that the file system stamps file times with:
// a change made after the reading is never stamped earlier.
SystemTime coarse_now();
// The same moment as nanoseconds since the Unix epoch, the unit file times are compared in.
std::int64_t now_ns();

// Where a rule that counts time (a file's times far enough behind the clock) reads the time:
// one of the functions above in the program; a clock of their own in tests, which so pass such
// a rule, or stay short of it, without waiting on the wall clock.
using Clock = std::function<SystemTime()>;

}  // namespace tessak
