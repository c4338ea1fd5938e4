#pragma once

#include <optional>

#include "common/crypto/key_types.hpp"
#include "common/error.hpp"
#include "common/guarded.hpp"
#include "common/secret_bytes.hpp"

namespace tessak {

// The unlocked vault key; absent while the vault is locked. SecretBytes zeroes the 32 bytes
// whenever the key is replaced or cleared.
using VaultKey = std::optional<SecretBytes>;

// Replaces the unlocked key; the one it replaces is overwritten with zeros.
void set_vault_key(SharedGuarded<VaultKey>& vault_key, SecretBytes key);

// The unlocked key, to seal and open secrets with; Locked while the vault is locked. The
// caller holds the key's shared lock.
Result<AesKey> unlocked_vault_key(const VaultKey& vault_key);

// Locks the vault: the key is overwritten with zeros and forgotten. Making a workspace
// current calls this as well.
void clear_vault_key(SharedGuarded<VaultKey>& vault_key);

}  // namespace tessak
