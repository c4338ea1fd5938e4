#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/secret_text.hpp"
#include "common/sqlite/connection.hpp"
#include "infrastructure/secrets/secret.hpp"
#include "infrastructure/vault/vault_key.hpp"

namespace tessak {

// The secret commands' bodies. The caller holds the database lock, then the vault key's shared
// lock; listing and saving answer "vault is locked" while the key is absent; deleting needs
// no key.
Result<std::vector<Secret>> list_secrets(sqlite::Connection& db, const VaultKey& key);
// Encrypts the value (the empty text when absent) under a fresh nonce on every save.
Status save_secret(sqlite::Connection& db, const VaultKey& key, const Secret& secret);
Status delete_secret(sqlite::Connection& db, std::string_view id);
// One secret's value, decrypted; none when no secret has that id. "vault is locked" while the
// key is absent.
Result<std::optional<SecretText>> read_secret_value(sqlite::Connection& db, const VaultKey& key, std::string_view id);

}  // namespace tessak
