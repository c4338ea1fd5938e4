#include "infrastructure/secrets/secrets.hpp"

#include "common/crypto/aes_gcm.hpp"
#include "infrastructure/secrets/secret_store.hpp"

namespace tessak {

Result<std::vector<Secret>> list_secrets(AppState& state) {
  auto locks = state.lock_db_then_vault_key();
  const VaultKey& key = *locks.vault_key;
  if (!key) return fail(AppError::locked());
  return query_secrets(*locks.db, key->view());
}

Status save_secret(AppState& state, const Secret& secret) {
  auto locks = state.lock_db_then_vault_key();
  const VaultKey& key = *locks.vault_key;
  if (!key) return fail(AppError::locked());
  const std::string_view plaintext = secret.value ? secret.value->view() : std::string_view();
  const auto sealed = TRY(aes_gcm_encrypt(
      key->view(), std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plaintext.data()),
                                                 plaintext.size())));
  return upsert_secret(*locks.db, secret, sealed);
}

Status delete_secret(AppState& state, std::string_view id) { return delete_secret_row(*state.db.lock(), id); }

}  // namespace tessak
