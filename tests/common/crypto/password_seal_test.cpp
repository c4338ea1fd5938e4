/*
 * Checks at compile time that keys, nonces and salts are distinct types that cannot be swapped in
 * AES-GCM calls. It also checks that their from_bytes constructors refuse wrong lengths and that a
 * moved AesKey leaves zeros behind. It then checks the password seal round trip. password_seal
 * derives a key from the password with the default parameters and a fresh salt, seals the payload,
 * and returns the salt, parameters, key and box. password_open rebuilds the key from a
 * StoredPasswordBox and opens the box, checking the stored parameters before the nonce or
 * ciphertext.
 */
#include "common/crypto/password_seal.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace tessak {
namespace {

using tessak::testing::bytes_of;

// Opens holds when aes_gcm_open accepts a K as key and an N as nonce; inside a requires-expression
// a wrong pairing makes the concept false instead of stopping the build.
template <class K, class N>
concept Opens = requires(const K& key, const N& nonce, std::span<const std::uint8_t> ciphertext) {
  aes_gcm_open(key, nonce, ciphertext);
};
template <class K, class N>
concept Seals = requires(const K& key, const N& nonce, std::span<const std::uint8_t> plaintext) {
  aes_gcm_seal(key, nonce, plaintext);
};

// A key where the nonce belongs, a nonce or salt where the key belongs: none of them compiles.
static_assert(Opens<AesKey, Nonce> && Seals<AesKey, Nonce>);
static_assert(!Opens<Nonce, AesKey> && !Seals<Nonce, AesKey>);
static_assert(!Opens<Salt, Nonce> && !Opens<AesKey, Salt>);
// AesKey has no copy constructor, so a key passes between owners by move, which the test below
// shows zeroes the source.
static_assert(!std::is_copy_constructible_v<AesKey>);

TEST(KeyTypes, BytesOfAnotherSizeAreRefusedWithTheCipherTexts) {
  EXPECT_EQ(AesKey::from_bytes(std::vector<std::uint8_t>(31, 1)).error().text(), "crypto error: invalid key length");
  EXPECT_EQ(Nonce::from_bytes(std::vector<std::uint8_t>(11, 1)).error().text(), "crypto error: invalid nonce length");
  EXPECT_EQ(Nonce::from_bytes(std::vector<std::uint8_t>(13, 1)).error().text(), "crypto error: invalid nonce length");
  // 11 and 13 bytes fail on either side of the 12 that is accepted and kept byte for byte.
  const std::vector<std::uint8_t> twelve(12, 7);
  const Nonce nonce = Nonce::from_bytes(twelve).value();
  EXPECT_EQ(std::vector<std::uint8_t>(nonce.begin(), nonce.end()), twelve);
  EXPECT_NE(Nonce::random(), Nonce::random());
  EXPECT_NE(Salt::random(), Salt::random());
}

TEST(KeyTypes, AMovedKeyLeavesZerosBehind) {
  AesKey key = AesKey::os_random();
  AesKey moved = std::move(key);
  // Reading the moved-from key is deliberate: its 32 bytes must be zero, so no key material stays
  // in the source.
  EXPECT_EQ(std::vector<std::uint8_t>(key.view().begin(), key.view().end()), std::vector<std::uint8_t>(32, 0));
  EXPECT_NE(std::vector<std::uint8_t>(moved.view().begin(), moved.view().end()), std::vector<std::uint8_t>(32, 0));
}

// One seal and what opens it: the pieces as every record stores them, the stored parameters
// read back, a wrong password, an altered box and altered parameters.
TEST(PasswordSeal, OpensWithThePasswordAndThePiecesAsStored) {
  const auto sealed = password_seal(bytes_of(" correct horse "), bytes_of("workspace key")).value();
  // These are the parameters the seal stores. The key check below derives with kPasswordKeyParams
  // and must match the returned key.
  EXPECT_EQ(sealed.params.mem_kib, 65536u);
  EXPECT_EQ(sealed.params.iterations, 3u);
  EXPECT_EQ(sealed.params.parallelism, 1u);
  // The 13-byte payload plus the 16-byte tag gives 29.
  EXPECT_EQ(sealed.box.ciphertext.size(), std::string_view("workspace key").size() + 16);

  // Rebuilt from the pieces a record keeps (salt, parameters, nonce, ciphertext) without the key,
  // so opening must derive the key again.
  const StoredPasswordBox stored{sealed.salt, sealed.params, sealed.box.nonce, sealed.box.ciphertext};
  const auto opened = password_open(bytes_of(" correct horse "), stored);
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_EQ(std::vector<std::uint8_t>(opened->view().begin(), opened->view().end()), bytes_of("workspace key"));

  // The key is the password key of the old hand-built construction: what it sealed opens here.
  const auto key = derive_password_key(bytes_of(" correct horse "), sealed.salt, kPasswordKeyParams).value();
  // The same password, salt and parameters must give the same 32 bytes that password_seal
  // returned.
  EXPECT_EQ(std::vector<std::uint8_t>(key.view().begin(), key.view().end()),
            std::vector<std::uint8_t>(sealed.key.view().begin(), sealed.key.view().end()));
  // A box sealed with the bare derived key through aes_gcm_seal opens through password_open, so
  // boxes made without password_seal still open.
  const auto old_box = aes_gcm_seal(key, bytes_of("verifier")).value();
  const auto old_opened =
      password_open(bytes_of(" correct horse "), {sealed.salt, kPasswordKeyParams, old_box.nonce, old_box.ciphertext});
  ASSERT_TRUE(old_opened);
  EXPECT_EQ(std::vector<std::uint8_t>(old_opened->view().begin(), old_opened->view().end()), bytes_of("verifier"));

  // Without its surrounding spaces the password differs, so the open fails the tag check with the
  // generic decryption error.
  EXPECT_EQ(password_open(bytes_of("correct horse"), stored).error().text(),
            "crypto error: decryption failed (wrong key or tampered data)");
  auto flipped = sealed.box.ciphertext;
  // The last byte lies in the tag, so changing it fails authentication.
  flipped.back() ^= 1;
  EXPECT_EQ(password_open(bytes_of(" correct horse "), {sealed.salt, sealed.params, sealed.box.nonce, flipped})
                .error()
                .text(),
            "crypto error: decryption failed (wrong key or tampered data)");
  // An 11-byte nonce yields the nonce length error, not a decryption failure.
  const std::vector<std::uint8_t> short_nonce(sealed.box.nonce.begin(), sealed.box.nonce.begin() + 11);
  EXPECT_EQ(password_open(bytes_of(" correct horse "), {sealed.salt, sealed.params, short_nonce, sealed.box.ciphertext})
                .error()
                .text(),
            "crypto error: invalid nonce length");
}

TEST(PasswordSeal, StoredParametersAreBoundedAndCheckedBeforeTheBoxIsLookedAt) {
  const auto salt = random_salt();
  const std::vector<std::uint8_t> nothing;
  struct Case {
    PasswordKeyParams params;
    std::string text;
  };
  // The first case is out of bounds only in memory, and its message names the values and the
  // limits. The other two pass the bounds but fail the derivation's minimums.
  const std::vector<Case> cases = {
      {{4u << 20, 3, 1},
       "crypto error: password key parameters out of bounds (memory 4194304 KiB, 3 passes, 1 lanes; at most 1048576 "
       "KiB, 48 passes, 16 lanes)"},
      {{4, 3, 1}, "crypto error: Memory cost is too small"},
      {{64, 0, 1}, "crypto error: Time cost is too small"},
  };
  for (const auto& c : cases) {
    // The same text comes from derive_stored and password_open, so password_open passes the
    // derivation's error on unchanged.
    EXPECT_EQ(PasswordKey::derive_stored(bytes_of("pw"), salt, c.params).error().text(), c.text);
    // The empty nonce would fail as well: the parameters are named first.
    EXPECT_EQ(password_open(bytes_of("pw"), {salt, c.params, nothing, nothing}).error().text(), c.text);
  }
  // A 4-byte salt with valid parameters fails on the salt even though the nonce and ciphertext are
  // empty.
  EXPECT_EQ(password_open(bytes_of("pw"), {std::vector<std::uint8_t>(4, 1), {64, 1, 1}, nothing, nothing})
                .error()
                .text(),
            "crypto error: Salt is too short");
}

}  // namespace
}  // namespace tessak
