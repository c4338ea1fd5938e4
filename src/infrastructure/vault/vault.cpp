#include "infrastructure/vault/vault.hpp"

#include <cstdint>
#include <vector>

#include "common/crypto/password_seal.hpp"
#include "common/time.hpp"
#include "infrastructure/vault/vault_key.hpp"
#include "infrastructure/vault/verifier.hpp"

namespace tessak {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct VaultMeta {
  std::vector<std::uint8_t> salt;
  PasswordKeyParams params;
  std::vector<std::uint8_t> verifier_nonce;
  std::vector<std::uint8_t> verifier_ciphertext;
};

// Nothing when the database holds no vault.
Result<std::optional<VaultMeta>> read_vault_meta(sqlite::Connection& db) {
  auto statement = TRY(db.prepare(
      "SELECT kdf_salt, kdf_mem_kib, kdf_iterations, kdf_parallelism, verifier_nonce, verifier_ct "
      "FROM vault_meta WHERE id = 1"));
  if (!TRY(statement.step())) return std::optional<VaultMeta>();
  // By name: the parameters are three integers in a row, which a reordered SELECT would swap
  // without a word.
  VaultMeta meta;
  meta.salt = TRY(statement.get<std::vector<std::uint8_t>>("kdf_salt"));
  meta.params.mem_kib = TRY(statement.get<std::uint32_t>("kdf_mem_kib"));
  meta.params.iterations = TRY(statement.get<std::uint32_t>("kdf_iterations"));
  meta.params.parallelism = TRY(statement.get<std::uint32_t>("kdf_parallelism"));
  meta.verifier_nonce = TRY(statement.get<std::vector<std::uint8_t>>("verifier_nonce"));
  meta.verifier_ciphertext = TRY(statement.get<std::vector<std::uint8_t>>("verifier_ct"));
  return std::optional<VaultMeta>(std::move(meta));
}

}  // namespace

Result<bool> vault_exists(sqlite::Connection& db) {
  auto statement = TRY(db.prepare("SELECT COUNT(*) FROM vault_meta"));
  if (!TRY(statement.step())) return false;
  return TRY(statement.get<std::int64_t>(0)) > 0;
}

Status init_vault(sqlite::Connection& db, SharedGuarded<VaultKey>& vault_key, std::string_view master) {
  if (TRY(vault_exists(db))) return fail(AppError::already_initialized());

  // The key is zeroed when it goes out of scope, on every failure path too.
  const PasswordSealed verifier = TRY(password_seal(bytes_of(master), bytes_of(kVaultVerifier)));
  const std::string created_at = now_rfc3339();
  TRY(
      db.execute("INSERT INTO vault_meta (id, kdf_salt, kdf_mem_kib, kdf_iterations, kdf_parallelism, verifier_nonce, "
                 "verifier_ct, created_at) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 std::span<const std::uint8_t>(verifier.salt), verifier.params.mem_kib, verifier.params.iterations,
                 verifier.params.parallelism, std::span<const std::uint8_t>(verifier.box.nonce),
                 std::span<const std::uint8_t>(verifier.box.ciphertext), created_at));

  // Set while the caller still holds the database lock, so no command sees the row without
  // the key.
  set_vault_key(vault_key, verifier.key.to_secret());
  return {};
}

Result<bool> unlock_vault(sqlite::Connection& db, SharedGuarded<VaultKey>& vault_key, std::string_view master) {
  auto meta = TRY(read_vault_meta(db));
  if (!meta) return fail(AppError::not_found("vault"));
  // The parameters come from a database that may have been shared or restored: they are
  // bounded before any memory is spent on them.
  const PasswordKey key = TRY(PasswordKey::derive_stored(bytes_of(master), meta->salt, meta->params));
  const auto plaintext = key.open(meta->verifier_nonce, meta->verifier_ciphertext);
  if (!plaintext || !is_accepted_vault_verifier(plaintext->view())) return false;
  set_vault_key(vault_key, key.key().to_secret());
  return true;
}

}  // namespace tessak
