/*
 * Checks the hashing and key-derivation primitives. SHA-256 and HKDF-SHA256 are checked against
 * known vectors. Password key derivation is checked for determinism and its 32-byte output, and
 * for the parameter checks that refuse weak settings. check_stored_password_key_params and
 * derive_stored_password_key also bound parameters read back from storage.
 */
#include <gtest/gtest.h>

#include "common/crypto/hkdf.hpp"
#include "common/crypto/password_key.hpp"
#include "common/crypto/sha256.hpp"
#include "support/bytes.hpp"

namespace tessak {
namespace {

using tessak::testing::bytes_of;
using tessak::testing::hex;

std::vector<std::uint8_t> to_vector(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

TEST(Sha256, MatchesTheKnownDigest) {
  EXPECT_EQ(encode_hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// RFC 5869, test cases 1 and 3 (the second without salt and info).
TEST(HkdfSha256, MatchesRfc5869Vectors) {
  // 22 bytes of 0x0b is the RFC's input key material for both cases; 42 bytes of output take two
  // 32-byte HMAC blocks.
  const std::vector<std::uint8_t> ikm(22, 0x0b);
  EXPECT_EQ(to_vector(hkdf_sha256(ikm, hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42).value().view()),
            hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
  EXPECT_EQ(to_vector(hkdf_sha256(ikm, {}, {}, 42).value().view()),
            hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));
}

TEST(PasswordKey, DerivesTheSameKeyForTheSameInputsOnly) {
  const auto salt = random_salt();
  // The fields are memory in KiB, passes and lanes, so 64 KiB, one pass and one lane keep the test
  // fast.
  const PasswordKeyParams light{64, 1, 1};
  auto a = derive_password_key(bytes_of("correct horse"), salt, light);
  auto b = derive_password_key(bytes_of("correct horse"), salt, light);
  // One trailing space must give a different key, because the password is not trimmed.
  auto c = derive_password_key(bytes_of("correct horse "), salt, light);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_EQ(*a, *b);
  EXPECT_FALSE(*a == *c);
  EXPECT_NE(random_salt(), salt);
}

TEST(PasswordKey, ArgonRulesAndStoredBoundsRefuseAlteredParameters) {
  const auto salt = random_salt();
  // 4 KiB of memory is below what the derivation accepts, and the text is passed through after the
  // crypto prefix.
  EXPECT_EQ(derive_password_key(bytes_of("pw"), salt, {4, 3, 1}).error().text(), "crypto error: Memory cost is too small");
  EXPECT_EQ(derive_password_key(bytes_of("pw"), salt, {65536, 0, 1}).error().text(),
            "crypto error: Time cost is too small");
  EXPECT_EQ(derive_password_key(bytes_of("pw"), std::vector<std::uint8_t>(4, 1), {64, 1, 1}).error().text(),
            "crypto error: Salt is too short");
  EXPECT_TRUE(check_stored_password_key_params(kPasswordKeyParams));
  // 4u << 20 is 4194304 KiB, over the 1048576 KiB stored bound; 1000 passes and 255 lanes likewise
  // exceed 48 and 16.
  EXPECT_FALSE(check_stored_password_key_params({4u << 20, 3, 1}));
  EXPECT_FALSE(check_stored_password_key_params({65536, 1000, 1}));
  EXPECT_FALSE(check_stored_password_key_params({65536, 3, 255}));
  // Parameters that pass the stored bounds still meet the derivation's own minimums, so 4 KiB
  // fails here as well.
  EXPECT_EQ(derive_stored_password_key(bytes_of("pw"), salt, {4, 3, 1}).error().text(),
            "crypto error: Memory cost is too small");
}

}  // namespace
}  // namespace tessak
