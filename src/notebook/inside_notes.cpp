#include "notebook/inside_notes.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/real_path.hpp"
#include "common/utf8.hpp"

namespace tessak {

std::string notes_path_text(const std::filesystem::path& relative) {
  std::string text;
  for (const auto& component : relative) {
    if (!text.empty()) text += '/';
    text += path_text(component);
  }
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

AppError outside_notes_root() { return AppError::other("notebook path is outside the notes root"); }

Result<std::optional<LinkInside>> follow_link_inside(const RootFolder& notes, int folder_fd, const std::string& name) {
  // Followed from the folder held, so a relative target is taken from there, whatever the names
  // above it lead to meanwhile.
  UniqueFd target(::openat(folder_fd, name.c_str(), O_PATH | O_CLOEXEC));
  if (!target) return std::optional<LinkInside>{};
  struct stat info {};
  if (::fstat(target.get(), &info) != 0) return fail(app_error_from_errno(errno));
  // The place of what was opened, not of the name: a name swapped since leads nowhere here.
  const auto place = TRY(canonical_path_of(target.get(), notes.path() / name));
  if (!path_is_within(place, notes.path())) return std::optional<LinkInside>{};
  return std::optional<LinkInside>(LinkInside{std::move(target), info, relative_below(notes.path(), place)});
}

Result<std::filesystem::path> real_path_inside_notes(const RootFolder& notes, const std::filesystem::path& relative) {
  // Held open, the folder may still have been removed (by another hand during a pull): nothing
  // can be made in it any more, which is said of the folder rather than of a file below it.
  struct stat folder {};
  if (::fstat(notes.fd(), &folder) != 0) return fail(app_error_from_errno(errno));
  if (folder.st_nlink == 0)
    return fail(AppError::io("cannot open the notes folder " + path_text(notes.path()) + ": " + os_error_text(ENOENT)));
  std::vector<std::string> names;
  for (const auto& part : relative) {
    if (!part.empty()) names.push_back(part.native());
  }
  UniqueFd held(::fcntl(notes.fd(), F_DUPFD_CLOEXEC, 0));
  if (!held) return fail(app_error_from_errno(errno));
  std::filesystem::path real;
  // What is missing from here on is made by the write, below the folder held, as given.
  const auto with_rest = [&](std::size_t from) {
    for (std::size_t i = from; i < names.size(); ++i) real /= names[i];
    return real;
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const bool last = i + 1 == names.size();
    struct stat info {};
    if (::fstatat(held.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return with_rest(i);
      return fail(app_error_from_errno(errno));
    }
    if (S_ISLNK(info.st_mode)) {
      auto link = TRY(follow_link_inside(notes, held.get(), name));
      if (!link) return fail(outside_notes_root());
      real = std::move(link->relative);
      if (last) break;
      if (!S_ISDIR(link->info.st_mode)) return with_rest(i + 1);
      held = std::move(link->target);
      continue;
    }
    real /= name;
    if (last || !S_ISDIR(info.st_mode)) return with_rest(i + 1);
    UniqueFd next(::openat(held.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return fail(app_error_from_errno(errno));
    held = std::move(next);
  }
  if (real.empty()) return fail(outside_notes_root());
  return real;
}

}  // namespace tessak
