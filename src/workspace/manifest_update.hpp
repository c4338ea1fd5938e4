#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "common/unique_fd.hpp"
#include "workspace/manifest.hpp"

namespace tessak {

// How long an edit waits for another process's edit of the same manifest. A holder keeps the
// lock for milliseconds; one that keeps it longer is stopped or hung, and the thread that
// answers commands must not wait on it for ever.
inline constexpr std::chrono::milliseconds kManifestLockWait{2000};

// What an edit does when the lock cannot be had: refuse (a command, whose user can try again),
// or go on without it (an opening: no lock may end start-up, whether its holder hangs on
// another machine or the lock file cannot be made or locked at all), with update()'s check
// just before its rename guarding the edit as where the file system takes no lock.
enum class WithoutLock { Refuse, GoOn };

// Changes the manifest in place and answers whether it changed anything; an error ends the
// update with the manifest file left as it is.
using ManifestEdit = std::function<Result<bool>(WorkspaceManifest&)>;
// The manifest of a root that holds none.
using MissingManifest = std::function<WorkspaceManifest()>;

// Held across an edit of a workspace manifest, and across the files written with it (grants, the
// request an approval settles). Several installations may share the workspace folder, each
// editing the manifest from its own process: an edit made from a copy read earlier would undo
// what another made since. So every edit takes the same lock, an advisory lock on
// .tessak/locks/manifest.lock under the root, which every process that shares the folder sees,
// and reads the manifest afresh under it, in the folder held open. This process's threads also take the lock of
// workspace files first.
class ManifestLock {
 public:
  // Other "the workspace manifest is being changed by another process ..." when the lock is
  // held past kManifestLockWait, unless `without` says to go on. Where the file system takes no
  // lock, the edit goes on without: what remains then is update()'s check just before its rename.
  static Result<ManifestLock> hold(const RootFolder& root, WithoutLock without = WithoutLock::Refuse);

  // The manifest as it is on disk now, as load_manifest gives it.
  Result<std::optional<WorkspaceManifest>> read() const;

  // Reads the manifest as it is on disk now, edits it and replaces the file, but only if, once
  // the new bytes are on disk, the file still holds the bytes read: a writer that takes no lock
  // may have changed it meanwhile, and the edit then runs again on the fresh file. Nothing is
  // written when the edit changes nothing. A root without a manifest starts from `missing()`
  // and is always written; without `missing` it is NotFound. Answers the manifest as it stands.
  Result<WorkspaceManifest> update(const ManifestEdit& edit, const MissingManifest& missing = {}) const;

 private:
  ManifestLock(RootFolder root, std::unique_lock<std::recursive_mutex> in_process, UniqueFd lock_file)
      : root_(std::move(root)), in_process_(std::move(in_process)), lock_file_(std::move(lock_file)) {}

  Result<std::optional<std::string>> read_bytes() const;

  RootFolder root_;
  std::unique_lock<std::recursive_mutex> in_process_;
  UniqueFd lock_file_;  // closing it releases the lock
};

// One edit under a hold of its own: the way every command changes a manifest.
Result<WorkspaceManifest> update_manifest(const RootFolder& root, const ManifestEdit& edit,
                                          const MissingManifest& missing = {},
                                          WithoutLock without = WithoutLock::Refuse);

}  // namespace tessak
