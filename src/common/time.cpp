#include "common/time.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tessak {
namespace {

struct Split {
  std::chrono::sys_seconds seconds;
  long long nanos;
};

Split split(SystemTime time) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  return {std::chrono::sys_seconds(seconds.time_since_epoch()), (time - seconds).count()};
}

}  // namespace

SystemTime now() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

std::string format_rfc3339(SystemTime time) {
  const auto [seconds, nanos] = split(time);
  auto text = fmt::format("{:%Y-%m-%dT%H:%M:%S}", seconds);
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0) text += fmt::format(".{:03}", nanos / 1'000'000);
    else if (nanos % 1'000 == 0) text += fmt::format(".{:06}", nanos / 1'000);
    else text += fmt::format(".{:09}", nanos);
  }
  return text + "+00:00";
}

std::string now_rfc3339() { return format_rfc3339(now()); }

std::string file_stamp_dashed(SystemTime time) { return fmt::format("{:%Y-%m-%dT%H-%M-%SZ}", split(time).seconds); }

std::string file_stamp_compact(SystemTime time) { return fmt::format("{:%Y%m%d-%H%M%S}", split(time).seconds); }

std::string change_id_stamp(SystemTime time) {
  const auto [seconds, nanos] = split(time);
  return fmt::format("{:%Y%m%d%H%M%S}{:03}", seconds, nanos / 1'000'000);
}

}  // namespace tessak
