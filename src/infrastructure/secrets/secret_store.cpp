#include "infrastructure/secrets/secret_store.hpp"

#include "common/unicode.hpp"
#include "common/json/list_column.hpp"

namespace tessak {
namespace {

using sqlite::Statement;

Result<SecretText> decrypt_value(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                 std::span<const std::uint8_t> ciphertext) {
  const SecretBytes plaintext = TRY(aes_gcm_decrypt(key, nonce, ciphertext));
  const std::string_view bytes(reinterpret_cast<const char*>(plaintext.data()), plaintext.size());
  return SecretText(to_valid_utf8(bytes));
}

Result<Secret> secret_from_row(const Statement& row, std::span<const std::uint8_t> key) {
  Secret secret;
  secret.id = TRY(row.get<std::string>(0));
  secret.name = TRY(row.get<std::string>(1));
  secret.category = TRY(row.get<std::string>(2));
  const auto nonce = TRY(row.get<std::vector<std::uint8_t>>(3));
  const auto ciphertext = TRY(row.get<std::vector<std::uint8_t>>(4));
  secret.notes = TRY(row.get<std::optional<std::string>>(5));
  secret.tags = json::read_list_column<std::string>(TRY(row.get<std::string>(6)));
  secret.created_at = TRY(row.get<std::string>(7));
  secret.updated_at = TRY(row.get<std::string>(8));
  secret.value = TRY(decrypt_value(key, nonce, ciphertext));
  return secret;
}

}  // namespace

Result<std::vector<Secret>> query_secrets(sqlite::Connection& db, std::span<const std::uint8_t> vault_key) {
  auto statement = TRY(db.prepare(
      "SELECT id, name, category, nonce, ciphertext, notes, tags, created_at, updated_at "
      "FROM secrets ORDER BY updated_at DESC"));
  std::vector<Secret> secrets;
  while (TRY(statement.step())) secrets.push_back(TRY(secret_from_row(statement, vault_key)));
  return secrets;
}

Status upsert_secret(sqlite::Connection& db, const Secret& s, const AesGcmSealed& sealed) {
  TRY(db.execute(
      "INSERT INTO secrets (id, name, category, nonce, ciphertext, notes, tags, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT(id) DO UPDATE SET name=?2, category=?3, "
      "nonce=?4, ciphertext=?5, notes=?6, tags=?7, updated_at=?9",
      s.id, s.name, s.category, std::span<const std::uint8_t>(sealed.nonce),
      std::span<const std::uint8_t>(sealed.ciphertext), s.notes, json::list_column_text(s.tags), s.created_at,
      s.updated_at));
  return {};
}

Status delete_secret_row(sqlite::Connection& db, std::string_view id) {
  TRY(db.execute("DELETE FROM secrets WHERE id = ?1", id));
  return {};
}

Result<std::optional<SecretText>> read_secret_plaintext(sqlite::Connection& db, std::span<const std::uint8_t> vault_key,
                                                        std::string_view id) {
  auto statement = TRY(db.prepare("SELECT nonce, ciphertext FROM secrets WHERE id = ?1"));
  TRY_STATUS(statement.bind_all(id));
  if (!TRY(statement.step())) return std::optional<SecretText>();
  const auto nonce = TRY(statement.get<std::vector<std::uint8_t>>(0));
  const auto ciphertext = TRY(statement.get<std::vector<std::uint8_t>>(1));
  return std::optional<SecretText>(TRY(decrypt_value(vault_key, nonce, ciphertext)));
}

}  // namespace tessak
