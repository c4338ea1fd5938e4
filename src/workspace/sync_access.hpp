#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/crypto/ed25519.hpp"
#include "common/error.hpp"
#include "common/root_folder.hpp"
// The id a signed head names its device by comes from the device's signing key.
#include "workspace/device_identity.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/workspace_info.hpp"

namespace tessak {

// What a notebook sync run takes from its workspace; the keys are zeroed with it.
struct WorkspaceSyncAccess {
  RootFolder root;  // the workspace folder the opening holds
  RootFolder notes;  // the workspace's notes folder, opened once for the run
  std::string workspace_id;
  std::uint32_t workspace_epoch = 0;  // the manifest's current epoch
  GrantedWorkspaceKey key;            // the workspace key this device holds, with its epoch
  Ed25519SigningKey signing_key;      // this installation's device's, which signs its heads
  std::string device_label;           // this installation's, which names its conflict copies
};

// The workspace at the opened one's root as its manifest says now: a sync run that waited
// behind another since the workspace was opened acts on the key epoch and roles it finds then.
// NotFound when the manifest is gone.
Result<WorkspaceContext> workspace_as_it_is_now(const WorkspaceContext& opened);

// Loads it for the workspace, making this installation's device when it has none; Other
// "workspace has no key epoch yet" before anything is read when the workspace has no key.
Result<WorkspaceSyncAccess> workspace_sync_access(const WorkspaceContext& workspace);

}  // namespace tessak
