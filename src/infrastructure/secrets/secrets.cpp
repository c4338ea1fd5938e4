#include "infrastructure/secrets/secrets.hpp"

#include "common/crypto/aes_gcm.hpp"
#include "infrastructure/secrets/secret_store.hpp"

namespace tessak {

Result<std::vector<Secret>> list_secrets(sqlite::Connection& db, const VaultKey& key) {
  if (!key) return fail(AppError::locked());
  return query_secrets(db, key->view());
}

Status save_secret(sqlite::Connection& db, const VaultKey& key, const Secret& secret) {
  if (!key) return fail(AppError::locked());
  const std::string_view plaintext = secret.value ? secret.value->view() : std::string_view();
  const auto sealed = TRY(aes_gcm_encrypt(
      key->view(), std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plaintext.data()),
                                                 plaintext.size())));
  return upsert_secret(db, secret, sealed);
}

Status delete_secret(sqlite::Connection& db, std::string_view id) { return delete_secret_row(db, id); }

}  // namespace tessak
