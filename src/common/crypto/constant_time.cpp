/*
 * Compares and wipes secret bytes through OpenSSL's CRYPTO_memcmp and OPENSSL_cleanse.
 */
#include "common/crypto/constant_time.hpp"

#include <openssl/crypto.h>

namespace tessak {

bool equal_constant_time(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // Lengths are compared first, and not in constant time. Only the contents are compared in
  // constant time, and two empty spans are equal.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void cleanse(void* data, std::size_t size) {
  // A zero size does nothing, so an empty buffer is never passed on.
  if (size > 0) OPENSSL_cleanse(data, size);
}

}  // namespace tessak
