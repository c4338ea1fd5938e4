#pragma once

// The notebook sync as the commands use it: one run against a relay for the active workspace,
// the status kept from the last runs, and the check of a relay address before it is saved.
// The relay protocol, the sealing of changes and the run's steps stay inside.

#include "sync/relay_probe.hpp"
#include "sync/sync_engine.hpp"
#include "sync/sync_status.hpp"
