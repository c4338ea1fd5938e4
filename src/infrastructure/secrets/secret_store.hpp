#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/crypto/aes_gcm.hpp"
#include "common/error.hpp"
#include "common/secret_text.hpp"
#include "common/sqlite/connection.hpp"
#include "infrastructure/secrets/secret.hpp"

namespace tessak {

// The rows of `secrets`. The caller holds the database lock and, where a key is passed, the
// shared lock of the vault key.

// Every secret with its value decrypted, latest `updatedAt` first; one row that cannot be
// read or decrypted fails the whole list.
Result<std::vector<Secret>> query_secrets(sqlite::Connection& db, const AesKey& vault_key);

// Upsert by id that keeps the stored created_at; the value is stored only as `sealed`.
Status upsert_secret(sqlite::Connection& db, const Secret& secret, const AesGcmSealed& sealed);

Status delete_secret_row(sqlite::Connection& db, std::string_view id);

// The plain value of one secret, for the AI assistant's provider keys; nothing when no row has
// that id. Invalid UTF-8 in the plaintext becomes U+FFFD. The key is the vault key's bytes as
// `VaultKey` holds them.
Result<std::optional<SecretText>> read_secret_plaintext(sqlite::Connection& db, std::span<const std::uint8_t> vault_key,
                                                        std::string_view id);

}  // namespace tessak
