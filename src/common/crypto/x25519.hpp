#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/crypto/key_types.hpp"
#include "common/error.hpp"

namespace tessak {

using X25519PublicKey = std::array<std::uint8_t, 32>;

// The public key of an X25519 secret (clamped as RFC 7748 says).
Result<X25519PublicKey> x25519_public_key(const X25519SecretKey& secret);

// The shared secret of our secret and a peer's public key. A low-order peer key gives the
// all-zero secret, which is refused: it would be a key that anyone can compute.
Result<X25519SharedSecret> x25519_shared_secret(const X25519SecretKey& secret,
                                                std::span<const std::uint8_t> peer_public);

}  // namespace tessak
