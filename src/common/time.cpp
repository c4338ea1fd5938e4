/*
 * Turns nanosecond SystemTime values into RFC 3339 text and file-name or change-id stamps, and
 * reads the precise and coarse wall clocks. Each formatter first splits the time into whole
 * seconds and a nanosecond remainder. format_rfc3339 wraps the allocation-free
 * format_rfc3339_into, and the stamps hand the whole seconds to fmt's chrono formatting.
 */
#include "common/time.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tessak {
namespace {

struct Split {
  std::chrono::sys_seconds seconds;
  long long nanos;
};

// Floors rather than truncates, so a time before the epoch still gets a remainder in 0 to
// 999'999'999: -1 ns splits into second -1 and 999'999'999 ns.
Split split(SystemTime time) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  return {std::chrono::sys_seconds(seconds.time_since_epoch()), (time - seconds).count()};
}

}  // namespace

SystemTime now() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

SystemTime coarse_now() {
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &clock);
  return SystemTime(std::chrono::seconds(clock.tv_sec) + std::chrono::nanoseconds(clock.tv_nsec));
}

std::int64_t now_ns() { return now().time_since_epoch().count(); }

std::size_t format_rfc3339_into(SystemTime time, std::span<char, kRfc3339MaxLength> out) noexcept {
  const auto [seconds, nanos] = split(time);
  const auto day = std::chrono::floor<std::chrono::days>(seconds);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss clock(seconds - day);
  std::size_t at = 0;
  // Writes exactly `width` digits from the right, zero-padded, so 7 at width 2 gives "07"; higher
  // digits are dropped, which is why the year is clamped to 9999.
  const auto digits = [&](long long value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      out[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    at += static_cast<std::size_t>(width);
  };
  const auto put = [&](char c) { out[at++] = c; };
  digits(std::clamp(static_cast<int>(date.year()), 0, 9999), 4);
  put('-');
  digits(static_cast<unsigned>(date.month()), 2);
  put('-');
  digits(static_cast<unsigned>(date.day()), 2);
  put('T');
  digits(clock.hours().count(), 2);
  put(':');
  digits(clock.minutes().count(), 2);
  put(':');
  digits(clock.seconds().count(), 2);
  // Picks the shortest exact fraction: 250'000'000 ns prints ".250", 1'500 ns prints ".000001500",
  // and a whole second prints none.
  if (nanos != 0) {
    put('.');
    if (nanos % 1'000'000 == 0) digits(nanos / 1'000'000, 3);
    else if (nanos % 1'000 == 0) digits(nanos / 1'000, 6);
    else digits(nanos, 9);
  }
  // The longest text is 19 date-time characters, a point, 9 digits and these 6, which is 35,
  // kRfc3339MaxLength.
  for (const char c : std::string_view("+00:00")) put(c);
  return at;
}

std::string format_rfc3339(SystemTime time) {
  std::array<char, kRfc3339MaxLength> text{};
  return std::string(text.data(), format_rfc3339_into(time, text));
}

std::string now_rfc3339() { return format_rfc3339(now()); }

std::optional<std::string> file_time_text(const timespec& time) {
  // Whole seconds that stay clear of the bound once the nanoseconds are added.
  constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  // With the limit of 9'223'372'035 seconds, multiplying by 1e9 and adding at most 999'999'999 ns
  // stays inside the int64 nanosecond count.
  if (time.tv_sec > limit || time.tv_sec < -limit || time.tv_nsec < 0 || time.tv_nsec >= 1'000'000'000) {
    return std::nullopt;
  }
  return format_rfc3339(SystemTime(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// Passes whole seconds so that fmt's %S prints no fraction.
std::string file_stamp_dashed(SystemTime time) { return fmt::format("{:%Y-%m-%dT%H-%M-%SZ}", split(time).seconds); }

std::string file_stamp_compact(SystemTime time) { return fmt::format("{:%Y%m%d-%H%M%S}", split(time).seconds); }

std::string change_id_stamp(SystemTime time) {
  const auto [seconds, nanos] = split(time);
  // Milliseconds are truncated: 123'999'999 ns gives "123".
  return fmt::format("{:%Y%m%d%H%M%S}{:03}", seconds, nanos / 1'000'000);
}

}  // namespace tessak
