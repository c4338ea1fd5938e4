/*
 * Checks the X25519 and Ed25519 wrappers against published vectors from RFC 7748 and RFC 8032. It
 * also checks that malformed peer input is refused: low-order X25519 public keys, and Ed25519
 * public keys that do not decode to curve points. Hex fixtures become bytes through the hex
 * helper. Results that come back as spans are copied into vectors with to_vector so that EXPECT_EQ
 * can compare them.
 */
#include <gtest/gtest.h>

#include "common/crypto/ed25519.hpp"
#include "common/crypto/x25519.hpp"
#include "support/bytes.hpp"

namespace tessak {
namespace {

using tessak::testing::hex;

std::vector<std::uint8_t> to_vector(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// value() is taken without a check, so each hex fixture must be a well-formed 32-byte key.
X25519SecretKey secret_key(std::string_view hex_text) { return X25519SecretKey::from_bytes(hex(hex_text)).value(); }

// RFC 7748, sections 5.2 and 6.1.
TEST(X25519, MatchesRfc7748Vectors) {
  // The first vector applies a scalar to a given u-coordinate, which tests the scalar
  // multiplication directly without deriving a public key.
  const auto scalar = secret_key("a54f4c828768a77796d343651b334a1868cc800ff7302462a754596d7106aaec");
  auto out = x25519_shared_secret(scalar,
                                  hex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c"));
  ASSERT_TRUE(out);
  EXPECT_EQ(to_vector(out->view()), hex("c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"));

  // The Alice and Bob pair checks both public-key derivation and that Alice's secret with Bob's
  // public key yields the published shared secret.
  const auto alice = secret_key("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb");
  const auto bob = secret_key("5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6");
  EXPECT_EQ(to_vector(x25519_public_key(alice).value()),
            hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
  const auto bob_public = x25519_public_key(bob).value();
  EXPECT_EQ(to_vector(bob_public), hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));
  EXPECT_EQ(to_vector(x25519_shared_secret(alice, bob_public).value().view()),
            hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
}

TEST(X25519, LowOrderPeerKeysAreRefused) {
  const auto secret = secret_key("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb");
  // Each of these peer keys is a point of small order, so the shared result would not depend on
  // the secret key; every one must come back as a Crypto error.
  for (const auto& peer : {hex("0000000000000000000000000000000000000000000000000000000000000000"),
                           hex("0100000000000000000000000000000000000000000000000000000000000000"),
                           hex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")}) {
    auto shared = x25519_shared_secret(secret, peer);
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error().kind(), ErrorKind::Crypto);
  }
}

// RFC 8032, section 7.1, tests 1 to 3.
TEST(Ed25519, MatchesRfc8032Vectors) {
  // The first case's message is the empty string, which hex turns into zero bytes, so signing an
  // empty message is covered too.
  struct Case {
    const char* secret;
    const char* public_key;
    const char* message;
    const char* signature;
  };
  const Case cases[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
      {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
       "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
  };
  for (const auto& c : cases) {
    // from_seed takes the 32-byte RFC seed wrapped in SecretBytes and derives the public key from
    // it.
    auto key = Ed25519SigningKey::from_seed(SecretBytes(hex(c.secret))).value();
    EXPECT_EQ(to_vector(key.public_key()), hex(c.public_key));
    const auto message = hex(c.message);
    // Ed25519 signing is deterministic, so the signature must match the vector byte for byte.
    EXPECT_EQ(to_vector(key.sign(message).value()), hex(c.signature));
    EXPECT_TRUE(ed25519_verify(key.public_key(), message, hex(c.signature)));
    auto altered = hex(c.signature);
    // Byte 5 lies in the R half (the first 32 bytes) of the signature, and changing it must fail
    // verification with the device signature message.
    altered[5] ^= 0x10;
    EXPECT_EQ(ed25519_verify(key.public_key(), message, altered).error().text(),
              "crypto error: device signature verification failed");
  }
}

TEST(Ed25519, PublicKeysThatAreNotCurvePointsAreRefused) {
  // The key is expected to be refused, so the zero signature's content does not matter.
  const auto signature = std::vector<std::uint8_t>(64, 0);
  // y = 2 has no x on the curve; y = p is a non-canonical encoding of 0.
  for (const auto& key : {hex("0200000000000000000000000000000000000000000000000000000000000000"),
                          hex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")}) {
    auto verified = ed25519_verify(key, {}, signature);
    ASSERT_FALSE(verified);
    // Only the prefix is fixed; the reason that follows it is printed if the check fails.
    EXPECT_TRUE(verified.error().text().starts_with("crypto error: invalid signing key: ")) << verified.error().text();
  }
  // An encoding that does decode to a point, here y = 3, makes ed25519_point_error report nothing.
  EXPECT_FALSE(ed25519_point_error(hex("0300000000000000000000000000000000000000000000000000000000000000")));
}

}  // namespace
}  // namespace tessak
