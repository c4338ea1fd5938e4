#include "infrastructure/vault/verifier.hpp"

#include <array>
#include <cstdint>

#include <openssl/crypto.h>

namespace tessak {
namespace {

static_assert(kVaultVerifier.size() == 24);
constexpr std::string_view kFirstLegacyVerifier = "tessak-vault-verifier-v1";
constexpr std::string_view kSecondLegacyVerifier = "tessak-vault-verifier-legacy";
static_assert(kFirstLegacyVerifier.size() == 24);
static_assert(kSecondLegacyVerifier.size() == 28);

bool equals(std::span<const std::uint8_t> bytes, std::string_view text) {
  return bytes.size() == text.size() && CRYPTO_memcmp(bytes.data(), text.data(), text.size()) == 0;
}

}  // namespace

bool is_accepted_vault_verifier(std::span<const std::uint8_t> plaintext) {
  return equals(plaintext, kVaultVerifier) || equals(plaintext, kFirstLegacyVerifier) ||
         equals(plaintext, kSecondLegacyVerifier);
}

}  // namespace tessak
