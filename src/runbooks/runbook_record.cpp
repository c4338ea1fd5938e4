#include "runbooks/runbook_record.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "common/time.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

std::optional<SystemTime> to_system_time(const struct timespec& time) {
  // Nanosecond time points span the years 1677 to 2262; anything beyond has no text form.
  constexpr auto limit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  if (time.tv_sec > limit || time.tv_sec < -limit) return std::nullopt;
  return SystemTime(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
}

}  // namespace

std::string settle_title(const FrontMatter& front_matter, const std::filesystem::path& file) {
  if (front_matter.title && !is_blank(*front_matter.title)) return *front_matter.title;
  if (auto heading = first_heading(front_matter.body)) return std::move(*heading);
  return path_text(file.stem());
}

std::optional<std::string> settle_date(const FrontMatter& front_matter, const std::filesystem::path& file,
                                       bool follow_links) {
  if (front_matter.date && !is_blank(*front_matter.date)) return front_matter.date;
  struct stat info {};
  const int status = follow_links ? ::stat(file.c_str(), &info) : ::lstat(file.c_str(), &info);
  if (status != 0) return std::nullopt;
  const auto time = to_system_time(info.st_mtim);
  if (!time) return std::nullopt;
  return format_rfc3339(*time);
}

bool path_within(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    // A trailing separator shows up as an empty last component.
    if (r->empty() && std::next(r) == root.end()) return true;
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

std::string vault_relative_text(const std::filesystem::path& vault_root, const std::filesystem::path& path) {
  if (!path_within(path, vault_root)) return path_text(path);
  return path_text(path.lexically_relative(vault_root));
}

}  // namespace tessak
