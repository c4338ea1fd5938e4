/*
 * Tests the encrypted secret store against a vault that `SetUp` initialises, which leaves its key
 * unlocked in `state_.vault_key`. Helpers take the database lock and then the vault key lock, in
 * that order, before calling the store. `stored_value` and `key_from_vault_row` read raw rows
 * through the separate `outside_` connection. `derive_outside` and `gcm` then redo Argon2id and
 * AES-256-GCM with libargon2 and OpenSSL, to show the stored format can be read and written
 * without the store's own code.
 */
#include "infrastructure/secrets/secrets.hpp"

#include <argon2.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include "infrastructure/inventory/inventory.hpp"
#include "infrastructure/secrets/secret.hpp"
#include "infrastructure/secrets/secret_store.hpp"
#include "infrastructure/vault/vault.hpp"
#include "infrastructure/vault/vault_key.hpp"
#include "infrastructure/workspace_database.hpp"

namespace tessak {
namespace {

using Bytes = std::vector<std::uint8_t>;

// With no `value`, the field stays unset; test `RoundTripAndFreshNonceOnEverySave` shows this is
// stored as empty text.
Secret make_secret(std::string id, std::optional<std::string> value, std::string updated_at = "2026-01-01T00:00:00+00:00") {
  Secret secret;
  secret.id = std::move(id);
  secret.name = "name of " + secret.id;
  secret.category = "api_key";
  if (value) secret.value = SecretText(std::move(*value));
  secret.tags = {"ops"};
  secret.created_at = "2026-01-01T00:00:00+00:00";
  secret.updated_at = std::move(updated_at);
  return secret;
}

// What any other program holding the master password does: Argon2id with the stored salt and
// parameters, then AES-256-GCM with the row's nonce, straight through libargon2 and OpenSSL.
Bytes derive_outside(std::string_view password, const Bytes& salt, std::uint32_t mem, std::uint32_t passes,
                     std::uint32_t lanes) {
  // 32 bytes, the key size that AES-256 needs.
  Bytes key(32);
  EXPECT_EQ(argon2id_hash_raw(passes, mem, lanes, password.data(), password.size(), salt.data(), salt.size(),
                              key.data(), key.size()),
            ARGON2_OK);
  return key;
}

// Encrypting returns the ciphertext followed by its 16-byte GCM tag, the layout the store keeps in
// its `ciphertext` column. Decrypting splits off the last 16 bytes as the tag and returns nullopt
// when authentication fails.
std::optional<Bytes> gcm(bool encrypt, const Bytes& key, const Bytes& nonce, const Bytes& input) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(input.size() + 16);
  int length = 0;
  int total = 0;
  bool ok = (encrypt ? EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data())
                     : EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data())) == 1;
  if (encrypt) {
    ok = ok && EVP_EncryptUpdate(ctx, out.data(), &length, input.data(), static_cast<int>(input.size())) == 1;
    total = length;
    ok = ok && EVP_EncryptFinal_ex(ctx, out.data() + total, &length) == 1;
    total += length;
    // The tag is available only after the final call, and is placed straight after the ciphertext
    // bytes.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + total) == 1;
    out.resize(static_cast<std::size_t>(total) + 16);
  } else {
    const int body = static_cast<int>(input.size()) - 16;
    Bytes tag(input.end() - 16, input.end());
    ok = ok && EVP_DecryptUpdate(ctx, out.data(), &length, input.data(), body) == 1;
    total = length;
    // The expected tag must be set before `EVP_DecryptFinal_ex`, which is the call that checks it
    // and fails on a mismatch.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx, out.data() + total, &length) == 1;
    total += length;
    out.resize(static_cast<std::size_t>(total));
  }
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return out;
}

class Secrets : public testing::WorkspaceDatabaseTest {
 protected:
  // Every test starts with an initialised and unlocked vault, so saves work without a separate
  // unlock.
  void SetUp() override { ASSERT_TRUE(init_vault(*state_.db.lock(), state_.vault_key, "master pw")); }

  // As the secret commands call them: the database lock, then the vault key's.
  Result<std::vector<Secret>> secrets_listed() {
    // Same lock order as the secret commands, the database first, so the tests take the locks the
    // way the commands do.
    auto locks = state_.lock_db_then_vault_key();
    return list_secrets(*locks.db, *locks.vault_key);
  }
  Status secret_saved(const Secret& secret) {
    auto locks = state_.lock_db_then_vault_key();
    return save_secret(*locks.db, *locks.vault_key, secret);
  }

  std::pair<Bytes, Bytes> stored_value(std::string_view id) {
    // `outside_` is a separate connection, so the raw columns are read without going through the
    // store.
    auto statement = outside_.prepare("SELECT nonce, ciphertext FROM secrets WHERE id = ?1");
    EXPECT_TRUE(statement);
    EXPECT_TRUE(statement->bind_all(id));
    EXPECT_TRUE(*statement->step());
    return {*statement->get<Bytes>(0), *statement->get<Bytes>(1)};
  }

  Bytes key_from_vault_row(std::string_view password) {
    // The vault's single metadata row holds the salt and the Argon2 memory, passes and lanes that
    // the key was derived with.
    auto statement = outside_.prepare("SELECT kdf_salt, kdf_mem_kib, kdf_iterations, kdf_parallelism FROM vault_meta");
    EXPECT_TRUE(statement && *statement->step());
    return derive_outside(password, *statement->get<Bytes>(0), *statement->get<std::uint32_t>(1),
                          *statement->get<std::uint32_t>(2), *statement->get<std::uint32_t>(3));
  }

  std::string listed_json() {
    const auto listed = secrets_listed();
    EXPECT_TRUE(listed) << listed.error().text();
    return listed ? json::write(*listed).dump() : std::string();
  }
};

// While locked, both calls fail. The empty list after unlocking shows that the refused save wrote
// nothing.
TEST_F(Secrets, LockedVaultReadsAndWritesNothing) {
  clear_vault_key(state_.vault_key);
  EXPECT_EQ(secrets_listed().error().text(), "vault is locked");
  EXPECT_EQ(secret_saved(make_secret("s1", "v")).error().text(), "vault is locked");
  ASSERT_TRUE(unlock_vault(*state_.db.lock(), state_.vault_key, "master pw"));
  EXPECT_EQ(listed_json(), "[]");
}

// The nonce is 12 bytes, and the ciphertext is the plaintext length plus the 16-byte tag:
// "hunter2" gives 7 + 16 = 23. Saving the same value again must give a new nonce and therefore
// different ciphertext.
TEST_F(Secrets, RoundTripAndFreshNonceOnEverySave) {
  ASSERT_TRUE(secret_saved(make_secret("s1", "hunter2")));
  const auto first = stored_value("s1");
  EXPECT_EQ(first.first.size(), 12u);
  EXPECT_EQ(first.second.size(), 7u + 16u);
  ASSERT_TRUE(secret_saved(make_secret("s1", "hunter2")));
  const auto second = stored_value("s1");
  EXPECT_NE(first.first, second.first);
  EXPECT_NE(first.second, second.second);
  EXPECT_EQ(listed_json(),
            R"([{"id":"s1","name":"name of s1","category":"api_key","value":"hunter2","tags":["ops"],)"
            R"("createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-01-01T00:00:00+00:00"}])");

  // No value stores the empty text.
  ASSERT_TRUE(secret_saved(make_secret("s1", std::nullopt)));
  // Empty plaintext gives 0 + 16 = 16 bytes, and it reads back as an empty value, not a missing
  // one.
  EXPECT_EQ(stored_value("s1").second.size(), 16u);
  EXPECT_EQ(secrets_listed()->at(0).value->str(), "");
}

// Resaving "old" keeps its first creation time but takes the new notes and value. Because its
// update time is now the latest, it lists before "new", so the list runs from the latest update to
// the earliest.
TEST_F(Secrets, UpsertKeepsCreationTimeAndOrdersByUpdateTime) {
  ASSERT_TRUE(secret_saved(make_secret("old", "a", "2026-01-01T00:00:00+00:00")));
  ASSERT_TRUE(secret_saved(make_secret("new", "b", "2026-01-02T00:00:00+00:00")));
  auto resaved = make_secret("old", "c", "2026-01-03T00:00:00+00:00");
  resaved.created_at = "2030-01-01T00:00:00+00:00";
  resaved.notes = "rotated";
  ASSERT_TRUE(secret_saved(resaved));
  const auto listed = secrets_listed();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].id, "old");
  EXPECT_EQ((*listed)[0].created_at, "2026-01-01T00:00:00+00:00");
  EXPECT_EQ((*listed)[0].notes, "rotated");
  EXPECT_EQ((*listed)[0].value->str(), "c");
  EXPECT_EQ((*listed)[1].id, "new");
}

// Whichever way the row is damaged, the whole list fails. A changed first ciphertext byte fails
// GCM authentication. A 2-byte nonce fails the length check. A text nonce fails the column type
// check, and the message names the column's index.
TEST_F(Secrets, OneBadRowFailsTheWholeList) {
  ASSERT_TRUE(secret_saved(make_secret("good", "a")));
  ASSERT_TRUE(secret_saved(make_secret("bad", "b")));
  run("UPDATE secrets SET ciphertext = CAST(X'00' || substr(ciphertext, 2) AS BLOB) WHERE id = 'bad'");
  EXPECT_EQ(secrets_listed().error().text(), "crypto error: decryption failed (wrong key or tampered data)");
  run("UPDATE secrets SET nonce = X'0102' WHERE id = 'bad'");
  EXPECT_EQ(secrets_listed().error().text(), "crypto error: invalid nonce length");
  run("UPDATE secrets SET nonce = 'text' WHERE id = 'bad'");
  EXPECT_EQ(secrets_listed().error().text(), "database error: Invalid column type Text at index: 3, name: nonce");

  // A list column that does not read is only an empty list.
  run("DELETE FROM secrets WHERE id = 'bad'; UPDATE secrets SET tags = 'not json'");
  // As in the inventory tables, tags that do not parse read as an empty list and do not fail the
  // row.
  EXPECT_TRUE(secrets_listed()->at(0).tags.empty());
}

// Deleting needs only the database lock, so it works with the vault locked. The server's
// `credential_secret_id` is cleared, but the same id stays in `linked_secret_ids`, which the
// database does not tie to the secrets table.
TEST_F(Secrets, DeleteNeedsNoKeyAndClearsServerCredentials) {
  ASSERT_TRUE(secret_saved(make_secret("cred", "pw")));
  Server server;
  server.id = "srv";
  server.name = "web";
  server.environment = "production";
  server.host = "h";
  server.username = "u";
  server.auth_type = "password";
  server.credential_secret_id = "cred";
  server.linked_secret_ids = {"cred"};
  server.created_at = "t";
  ASSERT_TRUE(save_server(*state_.db.lock(), server));

  clear_vault_key(state_.vault_key);
  EXPECT_TRUE(delete_secret(*state_.db.lock(), "unknown"));
  EXPECT_TRUE(delete_secret(*state_.db.lock(), "cred"));
  const auto servers = list_servers(*state_.db.lock());
  ASSERT_TRUE(servers);
  EXPECT_FALSE(servers->at(0).credential_secret_id);
  EXPECT_EQ(servers->at(0).linked_secret_ids, (std::vector<std::string>{"cred"}));
}

// The result is a Result holding an optional: an unknown id succeeds with an empty optional rather
// than an error.
TEST_F(Secrets, ReadSecretPlaintext) {
  ASSERT_TRUE(secret_saved(make_secret("api", "sk-123")));
  auto locks = state_.lock_db_then_vault_key();
  const auto key = (*locks.vault_key)->view();
  const auto found = read_secret_plaintext(*locks.db, key, "api");
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->str(), "sk-123");
  const auto none = read_secret_plaintext(*locks.db, key, "nope");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST_F(Secrets, StoredFormatIsArgon2idAndAes256Gcm) {
  // The value includes é written as UTF-8 bytes, to check that multi-byte text survives the round
  // trip.
  ASSERT_TRUE(secret_saved(make_secret("s1", "caf\xC3\xA9 value")));
  const Bytes key = key_from_vault_row("master pw");
  const auto [nonce, ciphertext] = stored_value("s1");
  const auto plaintext = gcm(false, key, nonce, ciphertext);
  ASSERT_TRUE(plaintext);
  EXPECT_EQ(std::string(plaintext->begin(), plaintext->end()), "caf\xC3\xA9 value");

  // A row written outside Tessak the same way, with bytes that are not UTF-8 in its value.
  const Bytes outside_nonce(12, 7);
  const std::string value = "tok\xFF";
  const auto sealed = gcm(true, key, outside_nonce, Bytes(value.begin(), value.end()));
  ASSERT_TRUE(sealed);
  ASSERT_TRUE(outside_.execute(
      "INSERT INTO secrets (id, name, category, nonce, ciphertext, notes, tags, created_at, updated_at) "
      "VALUES ('ext', 'External', 'token', ?1, ?2, NULL, '[\"x\"]', 'c', '2027-01-01T00:00:00+00:00')",
      outside_nonce, *sealed));
  const auto listed = secrets_listed();
  ASSERT_TRUE(listed) << listed.error().text();
  // "ext" lists first because its update time is later than "s1"'s.
  EXPECT_EQ(listed->at(0).id, "ext");
  // The invalid 0xFF byte becomes U+FFFD, written here as its UTF-8 bytes EF BF BD, instead of
  // failing the row.
  EXPECT_EQ(listed->at(0).value->str(), "tok\xEF\xBF\xBD");
  EXPECT_EQ(listed->at(0).tags, (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace tessak
