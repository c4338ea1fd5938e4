#include "infrastructure/vault/vault_key.hpp"

namespace tessak {

void set_vault_key(SharedGuarded<VaultKey>& vault_key, SecretBytes key) {
  auto access = vault_key.write();
  if (*access) (*access)->wipe();
  *access = std::move(key);
}

void clear_vault_key(SharedGuarded<VaultKey>& vault_key) {
  auto access = vault_key.write();
  if (*access) (*access)->wipe();
  access->reset();
}

}  // namespace tessak
