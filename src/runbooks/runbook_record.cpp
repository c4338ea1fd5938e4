#include "runbooks/runbook_record.hpp"

#include <sys/stat.h>

#include "common/real_path.hpp"
#include "common/utf8.hpp"
#include "common/time.hpp"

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
  if (status != 0) return std::nullopt;
  return file_time_text(info.st_mtim);
}

std::string vault_relative_text(const std::filesystem::path& vault_root, const std::filesystem::path& path) {
  if (!path_is_within(path, vault_root)) return path_text(path);
  return path_text(path.lexically_relative(vault_root));
}

}  // namespace tessak
