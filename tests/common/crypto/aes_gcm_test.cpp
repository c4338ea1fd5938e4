/*
 * Checks the AES-GCM seal and open functions. Each seal draws a fresh nonce and appends a 16-byte
 * tag. Open gives back the plaintext for the same key, nonce and unaltered ciphertext. The key and
 * nonce wrappers refuse bytes of the wrong length.
 */
#include "common/crypto/aes_gcm.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace tessak {
namespace {

using tessak::testing::bytes_of;

// Every byte of the 32-byte key equals fill, so the keys built from 0x42 and 0x43 differ in every
// byte.
AesKey key_of(std::uint8_t fill) { return AesKey::from_bytes(std::vector<std::uint8_t>(32, fill)).value(); }

const AesKey kKey = key_of(0x42);

TEST(AesGcm, RoundTripsWithFreshNoncesAndATag) {
  const auto plaintext = bytes_of("hunter2");
  auto first = aes_gcm_seal(kKey, plaintext);
  auto second = aes_gcm_seal(kKey, plaintext);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->nonce, second->nonce);
  EXPECT_NE(first->ciphertext, second->ciphertext);
  // The tag adds 16 bytes, so the 7 bytes of "hunter2" seal to 23.
  EXPECT_EQ(first->ciphertext.size(), plaintext.size() + 16);
  auto opened = aes_gcm_open(kKey, first->nonce, first->ciphertext);
  ASSERT_TRUE(opened);
  EXPECT_EQ(std::vector<std::uint8_t>(opened->view().begin(), opened->view().end()), plaintext);
}

TEST(AesGcm, RefusesShortNoncesTamperingAndWrongKeys) {
  auto sealed = aes_gcm_seal(kKey, bytes_of("secret")).value();
  const std::vector<std::uint8_t> short_nonce(sealed.nonce.begin(), sealed.nonce.begin() + 11);
  EXPECT_EQ(Nonce::from_bytes(short_nonce).error().text(), "crypto error: invalid nonce length");
  auto flipped = sealed.ciphertext;
  // Flipping one bit of the first byte must fail the tag check rather than give back altered
  // plaintext.
  flipped[0] ^= 1;
  EXPECT_EQ(aes_gcm_open(kKey, sealed.nonce, flipped).error().text(),
            "crypto error: decryption failed (wrong key or tampered data)");
  EXPECT_EQ(aes_gcm_open(key_of(0x43), sealed.nonce, sealed.ciphertext).error().text(),
            "crypto error: decryption failed (wrong key or tampered data)");
  // A 16-byte key, a valid AES-128 length, is still refused here.
  EXPECT_EQ(AesKey::from_bytes(std::vector<std::uint8_t>(16, 1)).error().text(), "crypto error: invalid key length");
}

TEST(AesGcm, EmptyPlaintextStillCarriesATag) {
  auto sealed = aes_gcm_seal(kKey, {}).value();
  EXPECT_EQ(sealed.ciphertext.size(), 16u);
  EXPECT_TRUE(aes_gcm_open(kKey, sealed.nonce, sealed.ciphertext).value().empty());
}

}  // namespace
}  // namespace tessak
