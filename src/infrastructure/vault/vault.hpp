#pragma once

#include <string_view>

#include "application/app_state.hpp"
#include "common/error.hpp"
#include "common/sqlite/connection.hpp"

namespace tessak {

// Whether the workspace database holds a vault; the caller holds the database lock.
Result<bool> vault_exists(sqlite::Connection& db);

// The vault commands' bodies. The master password is used exactly as given (no trimming, no
// length rule) and never kept.
Result<bool> vault_exists(AppState& state);
// Fails with "vault already initialized" when a vault exists; leaves the vault unlocked.
Status init_vault(AppState& state, std::string_view master);
// False for a wrong password, leaving the key as it was (an unlocked vault stays unlocked).
Result<bool> unlock_vault(AppState& state, std::string_view master);
void lock_vault(AppState& state);

}  // namespace tessak
