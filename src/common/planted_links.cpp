#include "common/planted_links.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <string>

#include "common/real_path.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

// The entry's own status; none when nothing is there.
Result<std::optional<struct stat>> own_status(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return std::optional(info);
  if (errno == ENOENT) return std::optional<struct stat>{};
  return fail(AppError::io(path_text(path) + ": " + os_error_text(errno)));
}

bool made_by_user_or_superuser(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

// The names of a path's components after its root, in order ("." and empty ones included, for
// the walk to pass over).
void push_components_front(std::deque<std::string>& pending, const std::filesystem::path& path) {
  const auto names = path.relative_path();
  auto at = pending.begin();
  for (const auto& part : names) at = std::next(pending.insert(at, part.native()));
}

Result<std::filesystem::path> working_folder() {
  std::error_code ec;
  auto folder = std::filesystem::current_path(ec);
  if (ec) return fail(app_error_from_io(ec));
  return folder;
}

}  // namespace

AppError link_refused(const std::filesystem::path& path) {
  return AppError::io("refusing to follow the symbolic link " + path_text(path));
}

Status refuse_linked_file(const std::filesystem::path& path) {
  const auto status = TRY(own_status(path));
  if (!status) return {};
  if (S_ISLNK(status->st_mode)) return fail(link_refused(path));
  if (S_ISREG(status->st_mode) && status->st_nlink != 1) {
    return fail(AppError::io(path_text(path) + " has other names as well (a hard link)"));
  }
  return {};
}

Status refuse_link_of_another_user(const std::filesystem::path& path) {
  const auto status = TRY(own_status(path));
  if (!status || !S_ISLNK(status->st_mode)) return {};
  if (made_by_user_or_superuser(*status)) return {};
  return fail(link_refused(path));
}

Result<std::filesystem::path> make_folder_following_own_links(const std::filesystem::path& folder) {
  std::filesystem::path resolved = folder.is_absolute() ? std::filesystem::path("/") : TRY(working_folder());
  std::deque<std::string> pending;
  push_components_front(pending, folder);
  int hops = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name.empty() || name == ".") continue;
    // `resolved` holds no link, so its parent is where ".." leads.
    if (name == "..") {
      resolved = resolved.parent_path();
      continue;
    }
    const auto candidate = resolved / name;
    struct stat info {};
    if (::lstat(candidate.c_str(), &info) != 0) {
      if (errno != ENOENT) return fail(app_error_from_errno(errno));
      // Made here and looked at again: whatever took the name first is what the walk meets.
      if (::mkdir(candidate.c_str(), 0777) != 0 && errno != EEXIST) return fail(app_error_from_errno(errno));
      pending.push_front(name);
      continue;
    }
    if (S_ISLNK(info.st_mode)) {
      if (!made_by_user_or_superuser(info)) return fail(link_refused(candidate));
      if (++hops > kMaxLinkHops) return fail(app_error_from_errno(ELOOP));
      std::error_code ec;
      const auto target = std::filesystem::read_symlink(candidate, ec);
      if (ec) return fail(app_error_from_io(ec));
      if (target.is_absolute()) resolved = "/";
      push_components_front(pending, target);
      continue;
    }
    if (!S_ISDIR(info.st_mode)) return fail(app_error_from_errno(ENOTDIR));
    resolved = candidate;
  }
  return resolved;
}

}  // namespace tessak
