/*
 * Checks the text forms of times: RFC 3339 with the shortest exact fraction, file and change-id
 * stamps, and file times that lie outside the range the clock can hold.
 */
#include "common/time.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace tessak {
namespace {

// Builds a time from whole seconds plus nanoseconds; a negative seconds value with positive nanos
// lies below the second.
SystemTime at(long long seconds, long long nanos) {
  return SystemTime(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos));
}

TEST(Time, Rfc3339UsesTheShortestExactFraction) {
  const long long base = 1'797'261'490;  // 2026-12-14T15:18:10Z
  EXPECT_EQ(format_rfc3339(at(base, 0)), "2026-12-14T15:18:10+00:00");
  // The fraction comes in groups of three digits: 250 ms is ".250", 1000 ns is ".000001" and 7 ns
  // needs all nine digits.
  EXPECT_EQ(format_rfc3339(at(base, 250'000'000)), "2026-12-14T15:18:10.250+00:00");
  EXPECT_EQ(format_rfc3339(at(base, 1'000)), "2026-12-14T15:18:10.000001+00:00");
  EXPECT_EQ(format_rfc3339(at(base, 7)), "2026-12-14T15:18:10.000000007+00:00");
  // Before the epoch the second is floored, the fraction counts up from it.
  EXPECT_EQ(format_rfc3339(at(-1, 500'000'000)), "1969-12-31T23:59:59.500+00:00");
  EXPECT_EQ(format_rfc3339(at(951'782'400, 0)), "2000-02-29T00:00:00+00:00");
}

TEST(Time, FileAndChangeStamps) {
  const auto t = at(1'797'261'490, 42'000'000);
  EXPECT_EQ(file_stamp_dashed(t), "2026-12-14T15-18-10Z");
  EXPECT_EQ(file_stamp_compact(t), "20261214-151810");
  // The change id is the date and time followed by three millisecond digits: 42000000 ns gives
  // "042".
  EXPECT_EQ(change_id_stamp(t), "20261214151810042");
}

TEST(Time, FileTimesOutsideTheClocksRangeHaveNoText) {
  EXPECT_EQ(file_time_text({1'797'261'490, 42'000'000}), "2026-12-14T15:18:10.042+00:00");
  EXPECT_EQ(file_time_text({-1, 500'000'000}), "1969-12-31T23:59:59.500+00:00");
  // 2262-04-11 is the last day a nanosecond count holds; 2300-01-01 and 1600-01-01 lie beyond.
  EXPECT_EQ(file_time_text({9'223'372'035, 0}), "2262-04-11T23:47:15+00:00");
  // A time too large for the nanosecond count gives no text, rather than a wrapped date.
  EXPECT_EQ(file_time_text({10'413'792'000, 0}), std::nullopt);
  EXPECT_EQ(file_time_text({-11'676'096'000, 0}), std::nullopt);
  EXPECT_EQ(file_time_text({std::numeric_limits<time_t>::max(), 999'999'999}), std::nullopt);
}

}  // namespace
}  // namespace tessak
