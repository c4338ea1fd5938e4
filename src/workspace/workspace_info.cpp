/*
 * Hands out the folder a workspace description keeps open, and turns a description result into a
 * JSON reply or passes its error on.
 */
#include "workspace/workspace_info.hpp"

#include "common/utf8.hpp"

namespace tessak {

Result<RootFolder> held_folder(const WorkspaceInfo& info) {
  if (!info.folder) return fail(AppError::other("workspace folder " + path_text(info.root_path) + " is not open"));
  return *info.folder;
}

Result<json::Json> workspace_info_response(Result<WorkspaceInfo> info) {
  if (!info) return fail(std::move(info).error());
  return json::write(*info);
}

}  // namespace tessak
