#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/crypto/key_types.hpp"
#include "common/error.hpp"
#include "common/secret_bytes.hpp"

namespace tessak {

// The parameters that every writer stores beside its salt.
struct PasswordKeyParams {
  std::uint32_t mem_kib = 65536;
  std::uint32_t iterations = 3;
  std::uint32_t parallelism = 1;
};

inline constexpr PasswordKeyParams kPasswordKeyParams{};

// 16 fresh random bytes.
Salt random_salt();

// Argon2id (version 0x13, no secret, no associated data), 32-byte output: an AES key. Inputs
// that the Argon2 rules refuse are Crypto with the library's description.
Result<AesKey> derive_password_key(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                        const PasswordKeyParams& params);

// Parameters read back from a file or a database row: refused before any derivation when they
// ask for far more memory, passes or lanes than any writer stores, so that an altered file
// cannot make the program allocate gigabytes or run for hours. What Tessak writes always
// passes; values that the Argon2 rules refuse are left for the library to name.
Status check_stored_password_key_params(const PasswordKeyParams& params);

// check_stored_password_key_params, then derive_password_key.
Result<AesKey> derive_stored_password_key(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                          const PasswordKeyParams& params);

}  // namespace tessak
