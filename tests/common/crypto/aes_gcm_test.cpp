#include "common/crypto/aes_gcm.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace tessak {
namespace {

using tessak::testing::bytes_of;

const std::vector<std::uint8_t> kKey(32, 0x42);

TEST(AesGcm, RoundTripsWithFreshNoncesAndATag) {
  const auto plaintext = bytes_of("hunter2");
  auto first = aes_gcm_encrypt(kKey, plaintext);
  auto second = aes_gcm_encrypt(kKey, plaintext);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->nonce, second->nonce);
  EXPECT_NE(first->ciphertext, second->ciphertext);
  EXPECT_EQ(first->ciphertext.size(), plaintext.size() + 16);
  auto opened = aes_gcm_decrypt(kKey, first->nonce, first->ciphertext);
  ASSERT_TRUE(opened);
  EXPECT_EQ(std::vector<std::uint8_t>(opened->view().begin(), opened->view().end()), plaintext);
}

TEST(AesGcm, RefusesShortNoncesTamperingAndWrongKeys) {
  auto sealed = aes_gcm_encrypt(kKey, bytes_of("secret")).value();
  const std::vector<std::uint8_t> short_nonce(sealed.nonce.begin(), sealed.nonce.begin() + 11);
  EXPECT_EQ(aes_gcm_decrypt(kKey, short_nonce, sealed.ciphertext).error().text(), "crypto error: invalid nonce length");
  auto flipped = sealed.ciphertext;
  flipped[0] ^= 1;
  EXPECT_EQ(aes_gcm_decrypt(kKey, sealed.nonce, flipped).error().text(),
            "crypto error: decryption failed (wrong key or tampered data)");
  const std::vector<std::uint8_t> other_key(32, 0x43);
  EXPECT_EQ(aes_gcm_decrypt(other_key, sealed.nonce, sealed.ciphertext).error().text(),
            "crypto error: decryption failed (wrong key or tampered data)");
  EXPECT_FALSE(aes_gcm_encrypt(std::vector<std::uint8_t>(16, 1), bytes_of("x")));
}

TEST(AesGcm, EmptyPlaintextStillCarriesATag) {
  auto sealed = aes_gcm_encrypt(kKey, {}).value();
  EXPECT_EQ(sealed.ciphertext.size(), 16u);
  EXPECT_TRUE(aes_gcm_decrypt(kKey, sealed.nonce, sealed.ciphertext).value().empty());
}

}  // namespace
}  // namespace tessak
