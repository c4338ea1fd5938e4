#include "notebook/changes_folder_stamp.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "common/rooted_files.hpp"
#include "notebook/notebook_paths.hpp"

namespace tessak {
namespace {

// How far the stamp's times must lie behind the clock for the tick they were taken in to be
// over: a few milliseconds where the folder's times come from this machine's coarse clock,
// but whole seconds on some file systems (two on FAT), and a folder shared over the network is
// stamped by its server's clock, which may run somewhat behind this one.
constexpr std::int64_t kClockTickMarginNs = 2'000'000'000;

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

std::optional<ChangesFolderStamp> stamp_of(const RootFolder& workspace_root) {
  const auto status = status_below(workspace_root, notebook_relative_dir() / "changes");
  if (!status || !*status || !S_ISDIR((*status)->st_mode)) return std::nullopt;
  const auto& info = **status;
  return ChangesFolderStamp{info.st_dev, info.st_ino, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

}  // namespace

ChangesFolderLook look_at_changes_folder(const RootFolder& workspace_root, const Clock& clock) {
  // Read before the folder: a change after the look is stamped no earlier than this.
  const std::int64_t time_ns = clock().time_since_epoch().count();
  ChangesFolderLook look;
  look.stamp = stamp_of(workspace_root);
  look.settled =
      !look.stamp || std::max(look.stamp->modified_ns, look.stamp->changed_ns) + kClockTickMarginNs <= time_ns;
  return look;
}

std::optional<ChangesFolderStamp> changes_folder_stamp(const RootFolder& workspace_root) {
  return stamp_of(workspace_root);
}

}  // namespace tessak
