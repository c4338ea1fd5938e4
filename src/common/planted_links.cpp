#include "common/planted_links.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/real_path.hpp"
#include "common/unique_fd.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

constexpr std::string_view kLinkRefusal = "refusing to follow the symbolic link ";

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
  return AppError::io(std::string(kLinkRefusal) + path_text(path));
}

bool is_link_refusal(const AppError& error) {
  return error.kind() == ErrorKind::Io && error.message().starts_with(kLinkRefusal);
}

Status refuse_linked_entry(const struct stat& status, const std::filesystem::path& shown) {
  if (S_ISLNK(status.st_mode)) return fail(link_refused(shown));
  if (S_ISREG(status.st_mode) && status.st_nlink != 1) {
    return fail(AppError::io(path_text(shown) + " has other names as well (a hard link)"));
  }
  return {};
}

Status refuse_link_of_another_user(const std::filesystem::path& path) {
  const auto status = TRY(own_status(path));
  if (!status || !S_ISLNK(status->st_mode)) return {};
  if (made_by_user_or_superuser(*status)) return {};
  return fail(link_refused(path));
}

namespace {

// A folder the walk holds: reached without a link of another user, named by the components the
// walk resolved.
struct HeldFolder {
  UniqueFd fd;
  std::vector<std::string> names;
};

std::filesystem::path path_of(const std::vector<std::string>& names) {
  std::filesystem::path path("/");
  for (const auto& name : names) path /= name;
  return path;
}

Result<HeldFolder> held_top() {
  UniqueFd top(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!top) return fail(app_error_from_errno(errno));
  return HeldFolder{std::move(top), {}};
}

Result<RootFolder> walk_from(HeldFolder at, std::deque<std::string> pending, MissingFolder missing) {
  int hops = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // What the walk holds has no link in it, so its parent is where ".." leads; "/" is its own.
      UniqueFd parent(::openat(at.fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!parent) return fail(app_error_from_errno(errno));
      at.fd = std::move(parent);
      if (!at.names.empty()) at.names.pop_back();
      continue;
    }
    // A folder, as nearly every step meets, is opened and known in one call; anything else is
    // opened as itself to be looked at.
    UniqueFd next(::openat(at.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!next && errno == ENOTDIR) {
      UniqueFd other(::openat(at.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!other) {
        // Gone since: looked at again as any missing name is.
        if (errno != ENOENT) return fail(app_error_from_errno(errno));
        pending.push_front(name);
        continue;
      }
      struct stat info {};
      if (::fstat(other.get(), &info) != 0) return fail(app_error_from_errno(errno));
      if (S_ISLNK(info.st_mode)) {
        if (!made_by_user_or_superuser(info)) return fail(link_refused(path_of(at.names) / name));
        if (++hops > kMaxLinkHops) return fail(app_error_from_errno(ELOOP));
        // Read from the open link itself: the owner looked at and the target followed are of one link.
        const std::filesystem::path target = TRY(read_link_at(other.get(), ""));
        if (target.is_absolute()) at = TRY(held_top());
        push_components_front(pending, target);
        continue;
      }
      // A folder put back in the link's place meanwhile is as good as one met first.
      if (!S_ISDIR(info.st_mode)) return fail(app_error_from_errno(ENOTDIR));
      next = std::move(other);
    }
    if (!next) {
      if (errno != ENOENT) return fail(app_error_from_errno(errno));
      if (missing == MissingFolder::Refuse) return fail(app_error_from_errno(ENOENT));
      // Made here and opened again: whatever took the name first is what the walk meets.
      if (::mkdirat(at.fd.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return fail(app_error_from_errno(errno));
      pending.push_front(name);
      continue;
    }
    at.fd = std::move(next);
    at.names.push_back(name);
  }
  // Held so far only as a place on the path; opened for reading from that place, not by name.
  UniqueFd folder(::openat(at.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail(app_error_from_errno(errno));
  return RootFolder(std::move(folder), path_of(at.names));
}

std::vector<std::string> names_of(const std::filesystem::path& canonical) {
  std::vector<std::string> names;
  for (const auto& part : canonical.relative_path()) {
    if (!part.empty()) names.push_back(part.native());
  }
  return names;
}

}  // namespace

Result<RootFolder> open_folder_following_own_links(const std::filesystem::path& folder, MissingFolder missing) {
  HeldFolder start;
  if (folder.is_absolute()) {
    start = TRY(held_top());
  } else {
    const auto working = TRY(working_folder());
    start.fd.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!start.fd) return fail(app_error_from_errno(errno));
    start.names = names_of(working);
  }
  std::deque<std::string> pending;
  push_components_front(pending, folder);
  return walk_from(std::move(start), std::move(pending), missing);
}

Result<RootFolder> open_folder_following_own_links(const RootFolder& from, const std::filesystem::path& relative,
                                                   MissingFolder missing) {
  HeldFolder start;
  start.fd.reset(::fcntl(from.fd(), F_DUPFD_CLOEXEC, 0));
  if (!start.fd) return fail(app_error_from_errno(errno));
  start.names = names_of(from.path());
  std::deque<std::string> pending;
  push_components_front(pending, relative);
  return walk_from(std::move(start), std::move(pending), missing);
}

}  // namespace tessak
