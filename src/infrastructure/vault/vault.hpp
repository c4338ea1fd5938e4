#pragma once

#include <string_view>

#include "common/error.hpp"
#include "common/sqlite/connection.hpp"
#include "infrastructure/vault/vault_key.hpp"

namespace tessak {

// Whether the workspace database holds a vault; the caller holds the database lock.
Result<bool> vault_exists(sqlite::Connection& db);

// The vault commands' bodies: the caller holds the database lock, and the key's write lock is
// taken inside it. The master password is used exactly as given (no trimming, no length
// rule) and never kept.
// Fails with "vault already initialized" when a vault exists; leaves the vault unlocked.
Status init_vault(sqlite::Connection& db, SharedGuarded<VaultKey>& vault_key, std::string_view master);
// False for a wrong password, leaving the key as it was (an unlocked vault stays unlocked).
Result<bool> unlock_vault(sqlite::Connection& db, SharedGuarded<VaultKey>& vault_key, std::string_view master);

}  // namespace tessak
