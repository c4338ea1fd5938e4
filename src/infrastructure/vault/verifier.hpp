#pragma once

#include <span>
#include <string_view>

namespace tessak {

// The known plaintext that init_vault encrypts to prove a master password right later.
inline constexpr std::string_view kVaultVerifier = "tessak-vault-verifier-v2";

// Whether a decrypted verifier is the current text or one of the two that older vaults hold.
bool is_accepted_vault_verifier(std::span<const std::uint8_t> plaintext);

}  // namespace tessak
