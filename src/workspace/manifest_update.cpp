#include "workspace/manifest_update.hpp"

#include <fmt/format.h>

#include "common/file_lock.hpp"
#include "common/files.hpp"
#include "common/json/write.hpp"
#include "common/rooted_files.hpp"
#include "workspace/file_updates.hpp"

namespace tessak {
namespace {

// A writer that takes no lock would have to change the file between every read and rename to
// keep an edit from landing; past this many tries the edit gives up rather than spin.
constexpr int kAttempts = 8;

std::filesystem::path locks_relative_dir() { return std::filesystem::path(".tessak") / "locks"; }

}  // namespace

Result<ManifestLock> ManifestLock::hold(const RootFolder& root, WithoutLock without) {
  auto in_process = lock_workspace_files();
  const auto shown = root.path() / locks_relative_dir() / "manifest.lock";
  // The folders below the root are made without following a link; the root is the caller's.
  auto lock = [&]() -> Result<BoundedFileLock> {
    const auto locks = TRY(make_folders_below(root, locks_relative_dir()));
    return hold_file_lock_within(locks.get(), "manifest.lock", shown, root.fd(), kManifestLockWait);
  }();
  if (lock && lock->outcome != LockWait::Busy) return ManifestLock(root, std::move(in_process), std::move(lock->file));
  if (without == WithoutLock::GoOn) return ManifestLock(root, std::move(in_process), UniqueFd());
  if (!lock) return fail(std::move(lock).error());
  return fail(AppError::other(
      fmt::format("the workspace manifest is being changed by another process: {} is still held after {} s; try again",
                  shown.string(), kManifestLockWait.count() / 1000)));
}

Result<std::optional<std::string>> ManifestLock::read_bytes() const {
  return read_file_in(root_.fd(), std::string(kManifestFileName), manifest_path(root_.path()));
}

Result<std::optional<WorkspaceManifest>> ManifestLock::read() const {
  const auto bytes = TRY(read_bytes());
  if (!bytes) return std::optional<WorkspaceManifest>{};
  return std::optional<WorkspaceManifest>(TRY(parse_manifest(*bytes)));
}

Result<WorkspaceManifest> ManifestLock::update(const ManifestEdit& edit, const MissingManifest& missing) const {
  const auto path = manifest_path(root_.path());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto read = TRY(read_bytes());
    if (!read && !missing) return fail(AppError::not_found("workspace manifest " + path.string()));
    WorkspaceManifest manifest = read ? TRY(parse_manifest(*read)) : missing();
    const bool changed = TRY(edit(manifest));
    if (read && !changed) return manifest;
    const std::string text = json::to_pretty(json::write(manifest));
    if (read && *read == text) return manifest;
    const auto unchanged = [&] {
      const auto now = read_bytes();
      return now && *now == read;
    };
    if (TRY(write_file_atomic_at_if(root_.fd(), std::string(kManifestFileName), text, unchanged))) return manifest;
  }
  return fail(AppError::other("the workspace manifest kept changing while it was edited: " + path.string()));
}

Result<WorkspaceManifest> update_manifest(const RootFolder& root, const ManifestEdit& edit,
                                          const MissingManifest& missing, WithoutLock without) {
  const auto lock = TRY(ManifestLock::hold(root, without));
  return lock.update(edit, missing);
}

}  // namespace tessak
