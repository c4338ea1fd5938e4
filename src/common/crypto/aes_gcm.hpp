#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "common/secret_bytes.hpp"

namespace tessak {

using AesGcmNonce = std::array<std::uint8_t, 12>;

struct AesGcmSealed {
  AesGcmNonce nonce;
  std::vector<std::uint8_t> ciphertext;  // with the 16-byte tag appended
};

// AES-256-GCM with a fresh random 12-byte nonce and no associated data. A key that is not
// 32 bytes is a Crypto error.
Result<AesGcmSealed> aes_gcm_encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext);

// The same under a nonce the caller drew.
Result<std::vector<std::uint8_t>> aes_gcm_encrypt_with_nonce(std::span<const std::uint8_t> key,
                                                             const AesGcmNonce& nonce,
                                                             std::span<const std::uint8_t> plaintext);

// Fails with "invalid nonce length" for a nonce that is not 12 bytes and with "decryption
// failed (wrong key or tampered data)" when the tag does not check.
Result<SecretBytes> aes_gcm_decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                    std::span<const std::uint8_t> ciphertext);

}  // namespace tessak
