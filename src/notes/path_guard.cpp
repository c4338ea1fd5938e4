#include "notes/path_guard.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/path_parts.hpp"
#include "common/unique_fd.hpp"

namespace tessak {
namespace {

Result<std::optional<std::filesystem::path>> resolve_page_path(const RootFolder& notes_root,
                                                               const std::filesystem::path& path, int hops);

// Where `relative` leads from the open folder `base_fd` (named `base`), as resolve_real_path
// finds where a path leads: what exists is named as the kernel names what it opened; of what does
// not, the parent folder is, with the final name appended, and a dangling link there is followed
// to where its target would be.
Result<std::optional<std::filesystem::path>> resolve_from(const RootFolder& notes_root, int base_fd,
                                                          const std::filesystem::path& base,
                                                          const std::filesystem::path& relative, int hops) {
  const UniqueFd held(::openat(base_fd, relative.empty() ? "." : relative.c_str(), O_PATH | O_CLOEXEC));
  if (held) return std::optional(TRY(canonical_path_of(held.get(), base / relative)));
  const auto parts = split_final_name(relative);
  if (!parts) return std::optional<std::filesystem::path>{};
  const UniqueFd parent(::openat(base_fd, parts->first.empty() ? "." : parts->first.c_str(), O_PATH | O_CLOEXEC));
  if (!parent) return fail(app_error_from_errno(errno));
  const auto parent_path = TRY(canonical_path_of(parent.get(), base / parts->first));
  struct stat link {};
  if (::fstatat(parent.get(), parts->second.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) {
    return std::optional(parent_path / parts->second);
  }
  if (hops >= kMaxLinkHops) return fail(app_error_from_errno(ELOOP));
  const auto target = TRY(read_link_at(parent.get(), parts->second));
  if (target.is_absolute()) return resolve_page_path(notes_root, target, hops + 1);
  return resolve_from(notes_root, parent.get(), parent_path, target, hops + 1);
}

// A path named below the notes folder's own path is resolved from the open folder, never through
// its name again; any other (through another name for it, or elsewhere) by its own name.
Result<std::optional<std::filesystem::path>> resolve_page_path(const RootFolder& notes_root,
                                                               const std::filesystem::path& path, int hops) {
  if (!path_is_within(path, notes_root.path())) return resolve_real_path(path);
  return resolve_from(notes_root, notes_root.fd(), notes_root.path(), relative_below(notes_root.path(), path), hops);
}

Result<std::filesystem::path> guard(const RootFolder& notes_root, std::string_view path,
                                    std::string_view outside_text) {
  const auto resolved = TRY(resolve_page_path(notes_root, std::filesystem::path(path), 0));
  if (!resolved) return fail(AppError::other("invalid path"));
  if (!path_is_within(*resolved, notes_root.path())) return fail(AppError::other(std::string(outside_text)));
  return *resolved;
}

}  // namespace

Result<std::filesystem::path> guard_notes_path(const RootFolder& notes_root, std::string_view path) {
  return guard(notes_root, path, "path is outside the notes vault");
}

Result<std::filesystem::path> guard_runbook_path(const RootFolder& notes_root, std::string_view path) {
  return guard(notes_root, path, "path is outside the vault");
}

}  // namespace tessak
