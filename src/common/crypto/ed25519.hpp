#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/error.hpp"
#include "common/secret_bytes.hpp"

namespace tessak {

using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// An Ed25519 key pair built from its 32-byte seed; the seed is zeroed when released.
class Ed25519SigningKey {
 public:
  static Result<Ed25519SigningKey> from_seed(SecretBytes seed);

  const SecretBytes& seed() const { return seed_; }
  const Ed25519PublicKey& public_key() const { return public_key_; }
  Result<Ed25519Signature> sign(std::span<const std::uint8_t> message) const;

 private:
  Ed25519SigningKey(SecretBytes seed, const Ed25519PublicKey& public_key)
      : seed_(std::move(seed)), public_key_(public_key) {}
  SecretBytes seed_;
  Ed25519PublicKey public_key_;
};

// Why 32 bytes are not the encoding of a point of the curve (RFC 8032 decoding), or nothing
// when they are. Keys read from files go through this before they are trusted.
std::optional<std::string> ed25519_point_error(std::span<const std::uint8_t> public_key);

// Checks the key as a point, then the signature: Crypto "invalid signing key: {}" for a key
// that is not a point, Crypto "device signature verification failed" for a bad signature.
Status ed25519_verify(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> message,
                      std::span<const std::uint8_t> signature);

}  // namespace tessak
