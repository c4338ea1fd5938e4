/*
 * Stores secrets in SQLite with each value sealed by AES-GCM into the `nonce` and `ciphertext`
 * columns. Listing reads the plain columns through `RecordColumns`, which skip "value" by the rule
 * below, then decrypts each row's value under the vault key. `read_secret_plaintext` does the same
 * for one id from raw key bytes. `upsert_secret` receives a value that is already sealed and only
 * stores it.
 */
#include "infrastructure/secrets/secret_store.hpp"

#include "common/unicode.hpp"
#include "common/json/list_column.hpp"
#include "common/sqlite/record_row.hpp"

// The value is no column: it is sealed into `nonce` and `ciphertext`.
template <>
struct tessak::sqlite::RowColumns<tessak::Secret> {
  static constexpr std::array<ColumnRule, 1> rules{{{"value", ""}}};
};

namespace tessak {
namespace {

Result<SecretText> decrypt_value(const AesKey& key, std::span<const std::uint8_t> nonce,
                                 std::span<const std::uint8_t> ciphertext) {
  // A stored nonce of the wrong length fails in `Nonce::from_bytes`, and a failed tag check fails
  // in `aes_gcm_open`. Either error ends the whole listing.
  const SecretBytes plaintext = TRY(aes_gcm_open(key, TRY(Nonce::from_bytes(nonce)), ciphertext));
  const std::string_view bytes(reinterpret_cast<const char*>(plaintext.data()), plaintext.size());
  return SecretText(to_valid_utf8(bytes));
}

}  // namespace

Result<std::vector<Secret>> query_secrets(sqlite::Connection& db, const AesKey& vault_key) {
  auto statement = TRY(db.prepare(
      "SELECT id, name, category, nonce, ciphertext, notes, tags, created_at, updated_at "
      "FROM secrets ORDER BY updated_at DESC"));
  // Columns are located once from the prepared statement, before any row is stepped.
  const auto columns = TRY(sqlite::RecordColumns<Secret>::find(statement));
  std::vector<Secret> secrets;
  while (TRY(statement.step())) {
    Secret secret = TRY(columns.read(statement));
    const auto nonce = TRY(statement.get<std::vector<std::uint8_t>>("nonce"));
    const auto ciphertext = TRY(statement.get<std::vector<std::uint8_t>>("ciphertext"));
    // This overwrites the value that `columns.read` left empty.
    secret.value = TRY(decrypt_value(vault_key, nonce, ciphertext));
    secrets.push_back(std::move(secret));
  }
  return secrets;
}

Status upsert_secret(sqlite::Connection& db, const Secret& s, const AesGcmSealed& sealed) {
  // The update sets `updated_at` from ?9 but never touches `created_at` (?8), which is used only
  // on insert.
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
  // The raw bytes are checked as an AES key first, so bad key bytes fail before any query runs.
  const AesKey key = TRY(AesKey::from_bytes(vault_key));
  auto statement = TRY(db.prepare("SELECT nonce, ciphertext FROM secrets WHERE id = ?1"));
  TRY_STATUS(statement.bind_all(id));
  // No row with that id gives an empty optional, not an error.
  if (!TRY(statement.step())) return std::optional<SecretText>();
  const auto nonce = TRY(statement.get<std::vector<std::uint8_t>>("nonce"));
  const auto ciphertext = TRY(statement.get<std::vector<std::uint8_t>>("ciphertext"));
  return std::optional<SecretText>(TRY(decrypt_value(key, nonce, ciphertext)));
}

}  // namespace tessak
