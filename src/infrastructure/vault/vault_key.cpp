/*
 * Guards the unlocked vault key: setting and clearing take its write lock, while reading relies on
 * the shared lock the caller holds.
 */
#include "infrastructure/vault/vault_key.hpp"

namespace tessak {

void set_vault_key(SharedGuarded<VaultKey>& vault_key, SecretBytes key) {
  auto access = vault_key.write();
  // A locked vault has no key to wipe.
  if (*access) (*access)->wipe();
  *access = std::move(key);
}

Result<AesKey> unlocked_vault_key(const VaultKey& vault_key) {
  if (!vault_key) return fail(AppError::locked());
  return AesKey::from_bytes(vault_key->view());
}

void clear_vault_key(SharedGuarded<VaultKey>& vault_key) {
  auto access = vault_key.write();
  if (*access) (*access)->wipe();
  access->reset();
}

}  // namespace tessak
