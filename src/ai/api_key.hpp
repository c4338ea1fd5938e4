#pragma once

#include <functional>
#include <string_view>

#include "ai/provider_config.hpp"
#include "common/error.hpp"
#include "common/guarded.hpp"
#include "common/secret_text.hpp"
#include "common/sqlite/connection.hpp"
#include "infrastructure/secrets_vault.hpp"

namespace tessak {

// Reads a stored API key by its vault secret id: the empty key when no secret has that id,
// "vault is locked" while the vault is locked.
using StoredKeyReader = std::function<Result<SecretText>(std::string_view secret_id)>;

// Takes the database lock, then the vault key's read lock, reads the secret and releases both
// before answering, so that no lock is held while the key travels.
Result<SecretText> read_stored_api_key(Guarded<sqlite::Connection>& db, SharedGuarded<VaultKey>& vault_key,
                                       std::string_view secret_id);

// Reads stored keys from the state's vault with `read_stored_api_key`.
StoredKeyReader vault_stored_key_reader(Guarded<sqlite::Connection>& db, SharedGuarded<VaultKey>& vault_key);

// The key of a chat call: none needed for an "openai_compatible" profile with a blank secret
// id (the vault is then not touched), else the stored key checked by the kind's rule. Keys are
// used exactly as stored, never trimmed.
Result<SecretText> resolve_api_key(const ProviderConfig& provider, std::string_view secret_id,
                                   const StoredKeyReader& read_stored);

}  // namespace tessak
