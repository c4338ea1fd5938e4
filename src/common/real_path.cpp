#include "common/real_path.hpp"

#include <cerrno>
#include <sys/stat.h>

#include "common/path_parts.hpp"

namespace tessak {
namespace {

// The kernel's own bound on links followed in one lookup.
constexpr int kMaxLinkHops = 40;

Result<std::optional<std::filesystem::path>> resolve_following(const std::filesystem::path& path, int hops) {
  std::error_code ec;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    auto canonical = std::filesystem::canonical(path, ec);
    if (ec) return fail(app_error_from_io(ec));
    return canonical;
  }
  auto parts = split_final_name(path);
  if (!parts) return std::nullopt;
  const auto parent = std::filesystem::canonical(parts->first, ec);
  if (ec) return fail(app_error_from_io(ec));
  auto candidate = parent / parts->second;

  struct stat link {};
  if (::lstat(candidate.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return candidate;
  if (hops >= kMaxLinkHops) return fail(app_error_from_errno(ELOOP));
  const auto target = std::filesystem::read_symlink(candidate, ec);
  if (ec) return fail(app_error_from_io(ec));
  return resolve_following(target.is_absolute() ? target : parent / target, hops + 1);
}

}  // namespace

Result<std::optional<std::filesystem::path>> resolve_real_path(const std::filesystem::path& path) {
  return resolve_following(path, 0);
}

bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto inner = path.begin();
  for (const auto& component : root) {
    if (inner == path.end() || *inner != component) return false;
    ++inner;
  }
  return true;
}

std::filesystem::path relative_below(const std::filesystem::path& root, const std::filesystem::path& inside) {
  std::filesystem::path relative;
  auto piece = inside.begin();
  for (auto skip = root.begin(); skip != root.end() && piece != inside.end(); ++skip) ++piece;
  for (; piece != inside.end(); ++piece) {
    if (!piece->empty() && *piece != ".") relative /= *piece;
  }
  return relative;
}

}  // namespace tessak
