#include "notebook/changes_folder_stamp.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "notebook/notebook_paths.hpp"

namespace tessak {
namespace {

// How far the stamp's times must lie behind the clock for the tick they were taken in to be
// over: a few milliseconds where the folder's times come from this machine's coarse clock,
// but whole seconds on some file systems (two on FAT), and a folder shared over the network is
// stamped by its server's clock, which may run somewhat behind this one.
constexpr std::int64_t kClockTickMarginNs = 2'000'000'000;

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

std::optional<ChangesFolderStamp> stamp_of(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return ChangesFolderStamp{info.st_dev, info.st_ino, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

}  // namespace

ChangesFolderLook look_at_changes_folder(const std::filesystem::path& workspace_root, const Clock& clock) {
  // Read before the folder: a change after the look is stamped no earlier than this.
  const std::int64_t time_ns = clock().time_since_epoch().count();
  ChangesFolderLook look;
  look.stamp = stamp_of(notebook_changes_dir(workspace_root));
  look.settled =
      !look.stamp || std::max(look.stamp->modified_ns, look.stamp->changed_ns) + kClockTickMarginNs <= time_ns;
  return look;
}

std::optional<ChangesFolderStamp> changes_folder_stamp(const std::filesystem::path& workspace_root) {
  return stamp_of(notebook_changes_dir(workspace_root));
}

}  // namespace tessak
