#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/crypto/key_types.hpp"
#include "common/error.hpp"
#include "common/secret_bytes.hpp"

namespace tessak {

// The one sealed box of AES-256-GCM: a nonce and the ciphertext it opens, with no associated
// data.
struct AesGcmSealed {
  Nonce nonce;
  std::vector<std::uint8_t> ciphertext;  // with the 16-byte tag appended
};

// Under a fresh nonce from the per-thread generator.
Result<AesGcmSealed> aes_gcm_seal(const AesKey& key, std::span<const std::uint8_t> plaintext);

// Under a nonce the caller drew or derived; the caller stores it beside the ciphertext.
Result<std::vector<std::uint8_t>> aes_gcm_seal(const AesKey& key, const Nonce& nonce,
                                               std::span<const std::uint8_t> plaintext);

// Fails with "decryption failed (wrong key or tampered data)" when the tag does not check.
Result<SecretBytes> aes_gcm_open(const AesKey& key, const Nonce& nonce, std::span<const std::uint8_t> ciphertext);

}  // namespace tessak
