#include "runbooks/runbook_record.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <limits>

#include "common/real_path.hpp"
#include "common/utf8.hpp"
#include "notes/vault_files.hpp"

namespace tessak {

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
  // Times are kept in nanoseconds, which span the years 1677 to 2262; beyond that a time has
  // no text form here.
  constexpr auto limit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  if (status != 0 || info.st_mtim.tv_sec > limit || info.st_mtim.tv_sec < -limit) return std::nullopt;
  return modification_time_text(info);
}

std::string vault_relative_text(const std::filesystem::path& vault_root, const std::filesystem::path& path) {
  // A walk's paths are the root, a separator and plain names: the rest of the text is the
  // relative path, without taking either path apart.
  const std::string_view whole = path.native();
  const std::string_view root = vault_root.native();
  if (!root.empty() && !root.ends_with('/') && whole.size() > root.size() + 1 && whole.starts_with(root) &&
      whole[root.size()] == '/') {
    const auto rest = whole.substr(root.size() + 1);
    if (!rest.starts_with('/') && !rest.ends_with('/') && rest.find("//") == std::string_view::npos) {
      return to_valid_utf8(rest);
    }
  }
  if (!path_is_within(path, vault_root)) return path_text(path);
  return path_text(path.lexically_relative(vault_root));
}

}  // namespace tessak
