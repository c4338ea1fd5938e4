#include "workspace/sync_access.hpp"

#include <optional>
#include <utility>

#include "common/time.hpp"
#include "common/utf8.hpp"
#include "workspace/device_identity.hpp"
#include "workspace/local_device.hpp"
#include "workspace/team.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {

Result<WorkspaceContext> workspace_as_it_is_now(const WorkspaceContext& opened) {
  auto manifest = TRY(load_manifest(opened.root));
  if (!manifest) return fail(AppError::not_found("workspace manifest " + path_text(manifest_path(opened.root.path()))));
  WorkspaceContext now = opened;
  now.manifest = std::move(*manifest);
  return now;
}

Result<WorkspaceSyncAccess> workspace_sync_access(const WorkspaceContext& workspace) {
  const auto& manifest = workspace.manifest;
  if (!manifest.crypto.current_epoch) return fail(AppError::other("workspace has no key epoch yet"));
  auto key = TRY(load_granted_workspace_key(workspace.root, current_member_id(workspace)));
  const auto label = device_label();
  auto device = TRY(load_or_create_device(workspace.root, label, now_rfc3339()));
  // Opened before the record is built: GCC never destroys the members already made when a
  // failure returns from within the braces, and the copy of the workspace folder would keep its
  // descriptor open until the process ends.
  auto notes = TRY(workspace_notes_dir(workspace.root, manifest.storage.kind, std::nullopt));
  return WorkspaceSyncAccess{
      .root = workspace.root,
      .notes = std::move(notes),
      .workspace_id = manifest.id,
      .workspace_epoch = *manifest.crypto.current_epoch,
      .key = std::move(key),
      .signing_key = std::move(device.keys.signing),
      .device_label = label,
  };
}

}  // namespace tessak
