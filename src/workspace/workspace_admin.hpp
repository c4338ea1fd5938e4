#pragma once

// The operations behind the workspace's own commands: the list of workspaces, the roster of
// members, device approvals, key protection, backups and copies.

#include "workspace/backup.hpp"
#include "workspace/device_approvals.hpp"
#include "workspace/key_protection.hpp"
#include "workspace/members.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_copy.hpp"
#include "workspace/workspace_list.hpp"
