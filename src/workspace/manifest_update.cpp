/*
 * Holds the workspace manifest lock and edits the manifest under it. hold takes an in-process lock
 * first, then the lock file under .tessak/locks. update reads the manifest through the root's open
 * descriptor, parses it, applies the edit and writes it back only when something changed.
 * update_manifest is hold followed by update in one call.
 */
#include "workspace/manifest_update.hpp"

#include "common/files.hpp"
#include "common/json/write.hpp"
#include "common/rooted_files.hpp"
#include "common/shared_file_edit.hpp"
#include "workspace/file_updates.hpp"

namespace tessak {
namespace {

std::filesystem::path locks_relative_dir() { return std::filesystem::path(".tessak") / "locks"; }

}  // namespace

Result<ManifestLock> ManifestLock::hold(const RootFolder& root, WithoutLock without) {
  // Taken before the file lock and kept in every outcome, so threads of this process stay
  // serialised even when the file lock is given up.
  auto in_process = lock_workspace_files();
  // The folders below the root are made without following a link; the root is the caller's.
  auto lock = [&]() -> Result<UniqueFd> {
    const auto locks = TRY(make_folders_below(root, locks_relative_dir()));
    return hold_edit_lock(locks.get(), "manifest.lock", root.path() / locks_relative_dir() / "manifest.lock", root.fd(),
                          kManifestLockWait, "the workspace manifest");
  }();
  if (lock) return ManifestLock(root, std::move(in_process), std::move(*lock));
  // With GoOn a failed file lock is not an error: the lock holds an empty descriptor and only the
  // in-process lock.
  if (without == WithoutLock::GoOn) return ManifestLock(root, std::move(in_process), UniqueFd());
  return fail(std::move(lock).error());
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
  WorkspaceManifest manifest;
  const auto edit_bytes = [&](const std::optional<std::string>& read) -> Result<std::optional<std::string>> {
    // No file and no fallback for a missing one is a not-found error naming the path.
    if (!read && !missing) return fail(AppError::not_found("workspace manifest " + path.string()));
    // Reassigned on every call of edit_bytes, so the answer is the manifest as the last run of the
    // edit left it.
    manifest = read ? TRY(parse_manifest(*read)) : missing();
    const bool changed = TRY(edit(manifest));
    // An existing file the edit left unchanged is not rewritten; a missing one is always written,
    // even when the edit reports no change.
    if (read && !changed) return std::optional<std::string>{};
    return json::to_pretty(json::write(manifest));
  };
  if (TRY(edit_file_in(root_.fd(), std::string(kManifestFileName), path, kMaxRecordFileBytes, edit_bytes))) {
    return manifest;
  }
  return fail(AppError::other("the workspace manifest kept changing while it was edited: " + path.string()));
}

Result<WorkspaceManifest> update_manifest(const RootFolder& root, const ManifestEdit& edit,
                                          const MissingManifest& missing, WithoutLock without) {
  const auto lock = TRY(ManifestLock::hold(root, without));
  return lock.update(edit, missing);
}

}  // namespace tessak
