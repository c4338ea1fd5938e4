#include "workspace/workspace_info.hpp"

namespace tessak {

Result<json::Json> workspace_info_response(Result<WorkspaceInfo> info) {
  if (!info) return fail(std::move(info).error());
  return json::write(*info);
}

}  // namespace tessak
