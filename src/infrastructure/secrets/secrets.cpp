/*
 * Secret command bodies. Each keyed operation first turns the `VaultKey` into an AES key with
 * `unlocked_vault_key`, failing while the vault is locked, then calls the row functions of
 * secret_store.
 */
#include "infrastructure/secrets/secrets.hpp"

#include "common/crypto/aes_gcm.hpp"
#include "infrastructure/secrets/secret_store.hpp"

namespace tessak {

Result<std::vector<Secret>> list_secrets(sqlite::Connection& db, const VaultKey& key) {
  return query_secrets(db, TRY(unlocked_vault_key(key)));
}

Status save_secret(sqlite::Connection& db, const VaultKey& key, const Secret& secret) {
  const AesKey aes_key = TRY(unlocked_vault_key(key));
  // With no value, an empty plaintext is sealed, so the row still gets a fresh nonce and
  // ciphertext.
  const std::string_view plaintext = secret.value ? secret.value->view() : std::string_view();
  const auto sealed = TRY(aes_gcm_seal(
      aes_key, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size())));
  return upsert_secret(db, secret, sealed);
}

Status delete_secret(sqlite::Connection& db, std::string_view id) { return delete_secret_row(db, id); }

Result<std::optional<SecretText>> read_secret_value(sqlite::Connection& db, const VaultKey& key, std::string_view id) {
  // This check happens here because `read_secret_plaintext` takes raw key bytes and cannot see a
  // locked vault.
  if (!key) return fail(AppError::locked());
  return read_secret_plaintext(db, key->view(), id);
}

}  // namespace tessak
