/*
 * Checks a decrypted verifier against the current text and two older ones, comparing each with
 * equal_constant_time rather than an ordinary string comparison.
 */
#include "infrastructure/vault/verifier.hpp"

#include <array>
#include <cstdint>

#include "common/crypto/constant_time.hpp"

namespace tessak {
namespace {

static_assert(kVaultVerifier.size() == 24);
constexpr std::string_view kFirstLegacyVerifier = "tessak-vault-verifier-v1";
constexpr std::string_view kSecondLegacyVerifier = "tessak-vault-verifier-legacy";
static_assert(kFirstLegacyVerifier.size() == 24);
static_assert(kSecondLegacyVerifier.size() == 28);

bool equals(std::span<const std::uint8_t> bytes, std::string_view text) {
  // Views the span's bytes and size as a string_view without copying them.
  return equal_constant_time(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text);
}

}  // namespace

bool is_accepted_vault_verifier(std::span<const std::uint8_t> plaintext) {
  // Short-circuits: a match on the current text skips both legacy comparisons.
  return equals(plaintext, kVaultVerifier) || equals(plaintext, kFirstLegacyVerifier) ||
         equals(plaintext, kSecondLegacyVerifier);
}

}  // namespace tessak
