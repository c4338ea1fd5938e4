/*
 * Computes SHA-256 digests in one call. It panics instead of returning an error when OpenSSL fails
 * or writes anything other than 32 bytes. The text overload hashes the string's raw bytes.
 */
#include "common/crypto/sha256.hpp"

#include <openssl/evp.h>

#include "common/panic.hpp"

namespace tessak {

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32) {
    panic("SHA-256 failed");
  }
  return digest;
}

Sha256Digest sha256(std::string_view text) {
  return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tessak
