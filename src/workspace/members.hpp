#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json/write.hpp"
#include "workspace/manifest.hpp"
#include "workspace/workspace_info.hpp"
#include "workspace/workspace_role.hpp"

namespace tessak {

// The member commands of an opened workspace; each answers the roster afterwards. The three
// that change it need an owner or admin as the local member, and leave the opening behind them:
// the workspace must be opened again to see the new roster.
Result<std::vector<WorkspaceMember>> workspace_members(const WorkspaceContext& workspace);
Result<std::vector<WorkspaceMember>> workspace_add_member(const WorkspaceContext& workspace,
                                                          std::string_view display_name,
                                                          const std::optional<std::string>& email, WorkspaceRole role);
Result<std::vector<WorkspaceMember>> workspace_update_member_role(const WorkspaceContext& workspace,
                                                                  std::string_view member_id, WorkspaceRole role);
// Removes the member (never an owner), deletes its grants and rotates the workspace key to a
// new epoch granted to every remaining bound device.
Result<std::vector<WorkspaceMember>> workspace_remove_member(const WorkspaceContext& workspace,
                                                             std::string_view member_id);

}  // namespace tessak
