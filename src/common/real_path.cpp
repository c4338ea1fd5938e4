#include "common/real_path.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/path_parts.hpp"
#include "common/unique_fd.hpp"

namespace tessak {
namespace {

// The name the kernel gives an open descriptor; none where /proc is not there or the name is
// not a plain path (a file removed since, a path outside this process's root).
std::optional<std::filesystem::path> descriptor_path(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(4096, '\0');
  const auto length = ::readlink(link.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  if (!target.starts_with('/') || target.ends_with(" (deleted)")) return std::nullopt;
  return std::filesystem::path(std::move(target));
}

std::optional<std::filesystem::path> canonical_of_open(int fd, const std::filesystem::path& path, std::error_code& ec) {
  if (auto named = descriptor_path(fd)) return named;
  auto canonical = std::filesystem::canonical(path, ec);
  if (ec) return std::nullopt;
  return canonical;
}

// The canonical form of the path when it exists; none when it cannot be opened.
std::optional<std::filesystem::path> canonical_if_present(const std::filesystem::path& path, std::error_code& ec) {
  const UniqueFd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (!fd) return std::nullopt;
  return canonical_of_open(fd.get(), path, ec);
}

Result<std::optional<std::filesystem::path>> resolve_following(const std::filesystem::path& path, int hops) {
  std::error_code ec;
  if (auto canonical = canonical_if_present(path, ec)) return canonical;
  if (ec) return fail(app_error_from_io(ec));
  auto parts = split_final_name(path);
  if (!parts) return std::nullopt;
  const auto parent = TRY(canonical_path(parts->first));
  auto candidate = parent / parts->second;

  struct stat link {};
  if (::lstat(candidate.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return candidate;
  if (hops >= kMaxLinkHops) return fail(app_error_from_errno(ELOOP));
  const auto target = std::filesystem::read_symlink(candidate, ec);
  if (ec) return fail(app_error_from_io(ec));
  return resolve_following(target.is_absolute() ? target : parent / target, hops + 1);
}

}  // namespace

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  std::error_code ec;
  if (auto canonical = canonical_if_present(path, ec)) return std::move(*canonical);
  // What the library says of a path that cannot be opened: why it cannot be resolved.
  auto canonical = std::filesystem::canonical(path, ec);
  if (ec) return fail(app_error_from_io(ec));
  return canonical;
}

Result<std::filesystem::path> canonical_path_of(int fd, const std::filesystem::path& opened_as) {
  std::error_code ec;
  if (auto canonical = canonical_of_open(fd, opened_as, ec)) return std::move(*canonical);
  return fail(app_error_from_io(ec));
}

Result<std::optional<std::filesystem::path>> resolve_real_path(const std::filesystem::path& path) {
  return resolve_following(path, 0);
}

Result<std::filesystem::path> read_link_at(int folder_fd, const std::string& name) {
  std::string target(4096, '\0');
  const auto length = ::readlinkat(folder_fd, name.c_str(), target.data(), target.size());
  if (length < 0) return fail(app_error_from_errno(errno));
  if (static_cast<std::size_t>(length) >= target.size()) return fail(app_error_from_errno(ENAMETOOLONG));
  target.resize(static_cast<std::size_t>(length));
  return std::filesystem::path(std::move(target));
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
