#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "workspace/workspace_role.hpp"

namespace tessak {

// The bytes of every workspace file from which an opening of the active workspace learns the
// local member's role: the registry (which workspace is active), that workspace's manifest
// (the roster) and its devices folder (which member is this installation's). Equal inputs
// open to the same role, so a role learned from them holds for as long as they stay equal.
struct RoleInputs {
  std::filesystem::path data_dir;
  std::optional<std::string> registry;
  std::filesystem::path root;
  std::optional<std::string> manifest;
  std::vector<std::string> device_names;
  // The secret files ("local-*.json") in listing order: the first whose key this machine
  // holds decides the local device.
  std::vector<std::optional<std::string>> device_secret_files;

  bool operator==(const RoleInputs&) const = default;
};

// The inputs as they are on disk now, for the workspace at `root`; none when the data folder
// cannot be placed or a file cannot be read (nothing is then learned from them).
std::optional<RoleInputs> read_role_inputs(const std::filesystem::path& root);

// The role gate's memory of the local member's role, so that a gated command does not open
// the whole workspace (manifest, device keys, key store) on every call. The role is reused
// only while every input it was learned from is byte for byte what it was, so a role changed
// by this program, by another installation sharing the folder or by hand is seen at the next
// call. A call that reuses it skips the other effects of an opening (removing stale temporary
// files); the next full opening does them.
class RoleGateMemo {
 public:
  // The local member's role in the active workspace (owner when there is no local member);
  // the opener's error when the workspace must be opened and cannot be.
  Result<WorkspaceRole> local_role();
  // Drops what was learned: the next call opens the workspace.
  void forget();

 private:
  struct Learned {
    RoleInputs inputs;
    WorkspaceRole role;
  };

  // Leaf lock: held only to swap the pointer, never while files are read or another lock taken.
  std::mutex mutex_;
  std::shared_ptr<const Learned> learned_;
};

}  // namespace tessak
