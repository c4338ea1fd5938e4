#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "workspace/workspace_info.hpp"
#include "workspace/workspace_role.hpp"

namespace tessak {

// The bytes of every workspace file from which an opening of the active workspace learns what
// it answers: the registry (which workspace is active), that workspace's manifest (the roster,
// the key epochs) and its devices folder (which member is this installation's). Equal inputs
// open to the same workspace, so an opening made from them holds for as long as they stay equal.
struct OpeningInputs {
  std::filesystem::path data_dir;
  std::optional<std::string> registry;
  std::filesystem::path root;
  std::optional<std::string> manifest;
  std::vector<std::string> device_names;
  // The secret files ("local-*.json") in listing order: the first whose key this machine
  // holds decides the local device.
  std::vector<std::optional<std::string>> device_secret_files;

  bool operator==(const OpeningInputs&) const = default;
};

// The inputs as they are on disk now, for the workspace in the folder held open (its files read
// below it, as the opening read them); none when the data folder cannot be placed or a file cannot
// be read (nothing is then learned from them).
std::optional<OpeningInputs> read_opening_inputs(const RootFolder& root);

// The active workspace as an opening left it.
struct ActiveWorkspace {
  WorkspaceContext context;
  // The local member's role, as the role gate checks it.
  WorkspaceRole role = WorkspaceRole::Owner;
};

// The active workspace kept between commands, so that a command does not open it again
// (manifest rewritten, device keys unwrapped through the key store) on every call. The kept
// opening is handed out only while every input it was made from is byte for byte what it was,
// so a change made by this program, by another installation sharing the folder or by hand is
// seen at the next call, which opens the workspace again with every effect of an opening
// (stale temporary files removed, a device made when its key is gone). Shared by the command
// threads: each caller holds an immutable snapshot, consistent for as long as it keeps it.
class KeptWorkspace {
 public:
  // The kept opening while its inputs are unchanged, else a new one; the opener's error when
  // the workspace must be opened and cannot be.
  Result<std::shared_ptr<const ActiveWorkspace>> current();
  // Opens the active workspace now: after it was made current, or after a command changed its
  // roster, devices or keys. On failure nothing is kept and the next call opens it again.
  Result<std::shared_ptr<const ActiveWorkspace>> refresh();

 private:
  struct Kept {
    OpeningInputs inputs;
    std::shared_ptr<const ActiveWorkspace> workspace;
  };

  // Leaf lock: held only to swap the pointer, never while files are read or another lock taken.
  std::mutex mutex_;
  std::shared_ptr<const Kept> kept_;
};

}  // namespace tessak
