#pragma once

// The infrastructure as the commands and terminal sessions use it: servers and clusters and
// their discovery from the SSH and kube configuration, the host probe, the activity log and
// recent sessions, and the settings. The secrets vault is in secrets_vault.hpp.

#include "infrastructure/activity/activity_entry.hpp"
#include "infrastructure/activity/activity_log.hpp"
#include "infrastructure/activity/recent_sessions.hpp"
#include "infrastructure/discovery/kube_discover.hpp"
#include "infrastructure/discovery/ssh_discover.hpp"
#include "infrastructure/host_probe.hpp"
#include "infrastructure/inventory/inventory.hpp"
#include "infrastructure/settings/settings_store.hpp"
