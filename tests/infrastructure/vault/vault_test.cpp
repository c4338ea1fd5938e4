/*
 * Tests the password vault over a real workspace database. init_vault creates the single
 * vault_meta row and puts a key in the app state, unlock_vault derives the key again from the
 * row's salt and KDF columns and checks the sealed verifier, and clear_vault_key drops the key.
 * The fixture's outside connection reads and rewrites that row directly. Tests use it to check
 * byte sizes, plant rows sealed with other verifier texts, and corrupt columns to see which error
 * kind each fault produces. Because vault_meta allows only id 1, tests delete the row before
 * writing a new one.
 */
#include "infrastructure/vault/vault.hpp"

#include <gtest/gtest.h>

#include "common/crypto/aes_gcm.hpp"
#include "common/crypto/password_key.hpp"
#include "infrastructure/vault/vault_key.hpp"
#include "infrastructure/vault/verifier.hpp"
#include "infrastructure/workspace_database.hpp"

namespace tessak {
namespace {

class Vault : public testing::WorkspaceDatabaseTest {
 protected:
  // Returns the key the app state holds, or an empty optional after clear_vault_key; tests compare
  // it before and after a call to see whether the call touched the key.
  std::optional<SecretBytes> current_key() {
    auto key = state_.vault_key.read();
    return *key;
  }

  // Reads one column of the vault row through the outside connection. The column name is spliced
  // into the SQL, so callers pass only fixed schema names. The id = 1 check keeps the table to at
  // most one row, so the first step lands on it.
  std::vector<std::uint8_t> column_blob(std::string_view column) {
    auto statement = outside_.prepare("SELECT " + std::string(column) + " FROM vault_meta");
    EXPECT_TRUE(statement && *statement->step());
    return *statement->get<std::vector<std::uint8_t>>(0);
  }

  // A vault row written the way an older version wrote it, with another verifier text.
  void write_vault_row(std::string_view password, std::string_view verifier) {
    // Each row gets a fresh salt, so the derived key differs even for a repeated password.
    const auto salt = random_salt();
    const auto key = derive_password_key(
        {reinterpret_cast<const std::uint8_t*>(password.data()), password.size()}, salt, kPasswordKeyParams);
    ASSERT_TRUE(key);
    const auto sealed =
        aes_gcm_seal(*key, {reinterpret_cast<const std::uint8_t*>(verifier.data()), verifier.size()});
    ASSERT_TRUE(sealed);
    // Values follow the schema's column order: id 1, salt, 65536 KiB, 3 iterations, 1 lane, nonce,
    // ciphertext and created_at 't'.
    ASSERT_TRUE(outside_.execute("INSERT INTO vault_meta VALUES (1, ?1, 65536, 3, 1, ?2, ?3, 't')",
                                 std::span<const std::uint8_t>(salt), std::span<const std::uint8_t>(sealed->nonce),
                                 std::span<const std::uint8_t>(sealed->ciphertext)));
  }
};

TEST_F(Vault, LifeCycle) {
  EXPECT_EQ(vault_exists(*state_.db.lock()), false);
  const auto missing = unlock_vault(*state_.db.lock(), state_.vault_key, "pw");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "not found: vault");

  ASSERT_TRUE(init_vault(*state_.db.lock(), state_.vault_key, "correct horse"));
  EXPECT_EQ(vault_exists(*state_.db.lock()), true);
  const auto first_key = current_key();
  ASSERT_TRUE(first_key);
  // 32 bytes, the size of an AES-256 key.
  EXPECT_EQ(first_key->size(), 32u);
  const auto row_before = column_blob("verifier_ct");
  // AES-GCM adds a 16-byte tag, so 40 bytes of ciphertext means a 24-byte verifier text, the same
  // length as the texts in LegacyVerifierTextsUnlock.
  EXPECT_EQ(row_before.size(), 40u);
  EXPECT_EQ(column_blob("verifier_nonce").size(), 12u);
  EXPECT_EQ(column_blob("kdf_salt").size(), 16u);

  // A second init fails, even with another password, and neither rewrites the row nor replaces the
  // key.
  const auto again = init_vault(*state_.db.lock(), state_.vault_key, "other");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "vault already initialized");
  EXPECT_EQ(column_blob("verifier_ct"), row_before);
  EXPECT_EQ(current_key(), first_key);

  // A wrong password leaves an unlocked vault unlocked with its key.
  EXPECT_EQ(unlock_vault(*state_.db.lock(), state_.vault_key, "wrong"), false);
  EXPECT_EQ(current_key(), first_key);

  // Clearing twice is allowed; the second call on an empty key changes nothing.
  clear_vault_key(state_.vault_key);
  EXPECT_FALSE(current_key());
  clear_vault_key(state_.vault_key);
  // With no key held, a wrong password returns false rather than an error, and the key stays
  // empty.
  EXPECT_EQ(unlock_vault(*state_.db.lock(), state_.vault_key, "wrong"), false);
  EXPECT_FALSE(current_key());
  // The right password gives the same key again from the stored salt and parameters.
  EXPECT_EQ(unlock_vault(*state_.db.lock(), state_.vault_key, "correct horse"), true);
  EXPECT_EQ(current_key(), first_key);
}

// An empty password is a real one: it must be given exactly, and a single space does not match it.
TEST_F(Vault, EmptyPasswordIsAPassword) {
  ASSERT_TRUE(init_vault(*state_.db.lock(), state_.vault_key, ""));
  clear_vault_key(state_.vault_key);
  EXPECT_EQ(unlock_vault(*state_.db.lock(), state_.vault_key, " "), false);
  EXPECT_EQ(unlock_vault(*state_.db.lock(), state_.vault_key, ""), true);
}

TEST_F(Vault, LegacyVerifierTextsUnlock) {
  // Each accepted verifier text must unlock. The row is deleted first because id = 1 allows only
  // one row, and the key is cleared so the next unlock starts from none.
  for (const std::string_view verifier : {"tessak-vault-verifier-v1", "tessak-vault-verifier-legacy"}) {
    run("DELETE FROM vault_meta");
    write_vault_row("pw", verifier);
    EXPECT_EQ(unlock_vault(*state_.db.lock(), state_.vault_key, "pw"), true) << verifier;
    clear_vault_key(state_.vault_key);
  }
  run("DELETE FROM vault_meta");
  // Same 24-byte length and the correct password, yet the text matches no accepted verifier, so
  // unlock answers false.
  write_vault_row("pw", "some-other-text-of-24-by");
  EXPECT_EQ(unlock_vault(*state_.db.lock(), state_.vault_key, "pw"), false);
}

TEST_F(Vault, TamperedRows) {
  ASSERT_TRUE(init_vault(*state_.db.lock(), state_.vault_key, "pw"));
  clear_vault_key(state_.vault_key);

  // The first byte always changes, whatever the random ciphertext began with.
  run("UPDATE vault_meta SET verifier_ct = CAST(CASE WHEN substr(verifier_ct, 1, 1) = X'00' THEN X'01' ELSE X'00' END "
      "|| substr(verifier_ct, 2) AS BLOB)");
  // A changed ciphertext byte fails the GCM tag check, which unlock reports as false, the same
  // answer as a wrong password, not as an error.
  EXPECT_EQ(unlock_vault(*state_.db.lock(), state_.vault_key, "pw"), false);
  // A 2-byte nonce also gives false rather than an error.
  run("UPDATE vault_meta SET verifier_nonce = X'0102'");
  EXPECT_EQ(unlock_vault(*state_.db.lock(), state_.vault_key, "pw"), false);
  EXPECT_FALSE(current_key());

  // Parameters the Argon2 rules refuse, and parameters far beyond anything Tessak writes.
  run("UPDATE vault_meta SET kdf_mem_kib = 4");
  auto refused = unlock_vault(*state_.db.lock(), state_.vault_key, "pw");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Crypto);
  EXPECT_TRUE(refused.error().text().starts_with("crypto error: ")) << refused.error().text();
  // Four billion KiB is refused with the same error kind.
  run("UPDATE vault_meta SET kdf_mem_kib = 4000000000");
  refused = unlock_vault(*state_.db.lock(), state_.vault_key, "pw");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Crypto);

  // A negative or text value fails while the row is read, so the kind is Db rather than Crypto.
  // The message's index 1 is kdf_mem_kib's place in the row that unlock reads.
  run("UPDATE vault_meta SET kdf_mem_kib = -1");
  refused = unlock_vault(*state_.db.lock(), state_.vault_key, "pw");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Db);
  run("UPDATE vault_meta SET kdf_mem_kib = 'lots'");
  refused = unlock_vault(*state_.db.lock(), state_.vault_key, "pw");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "database error: Invalid column type Text at index: 1, name: kdf_mem_kib");
  EXPECT_FALSE(current_key());
}

TEST_F(Vault, TwoVaultsWithOnePasswordShareNothing) {
  ASSERT_TRUE(init_vault(*state_.db.lock(), state_.vault_key, "same"));
  // Same password in two workspaces: salt, nonce and key must all differ.
  const auto salt = column_blob("kdf_salt");
  const auto nonce = column_blob("verifier_nonce");
  const auto key = current_key();

  // A second AppState over its own temporary database, apart from the fixture's file.
  testing::TempDir other_dir;
  AppState other(testing::open_test_database(other_dir / "tessak.db"));
  ASSERT_TRUE(init_vault(*other.db.lock(), other.vault_key, "same"));
  // A separate connection reads the other vault row, as outside_ does for the fixture. The schema
  // script it reruns creates nothing new.
  auto other_connection = testing::open_test_database(other_dir / "tessak.db");
  auto statement = other_connection.prepare("SELECT kdf_salt, verifier_nonce FROM vault_meta");
  ASSERT_TRUE(statement && *statement->step());
  EXPECT_NE(*statement->get<std::vector<std::uint8_t>>(0), salt);
  EXPECT_NE(*statement->get<std::vector<std::uint8_t>>(1), nonce);
  EXPECT_NE(*other.vault_key.read(), key);
}

}  // namespace
}  // namespace tessak
