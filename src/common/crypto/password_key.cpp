/*
 * Derives 32-byte AES keys from passwords with Argon2id. It bounds cost parameters read back from
 * storage before any derivation runs. The stored path checks those bounds and then calls the plain
 * derivation, while the writers' own parameters go straight to the derivation.
 */
#include "common/crypto/password_key.hpp"

#include <argon2.h>

#include <fmt/format.h>

namespace tessak {
namespace {

// Sixteen times what Tessak writes: 1 GiB, 48 passes, 16 lanes.
constexpr std::uint32_t kMaxMemKib = 16 * 65536;
constexpr std::uint32_t kMaxIterations = 48;
constexpr std::uint32_t kMaxParallelism = 16;

}  // namespace

Salt random_salt() { return Salt::random(); }

Result<AesKey> derive_password_key(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                   const PasswordKeyParams& params) {
  SecretBytes key(AesKey::kSize);
  // The null pointer and zero length ask for no encoded hash string, so only the raw 32 bytes are
  // written into key.
  const int code = argon2_hash(params.iterations, params.mem_kib, params.parallelism, password.data(), password.size(),
                               salt.data(), salt.size(), key.data(), key.size(), nullptr, 0, Argon2_id,
                               ARGON2_VERSION_13);
  if (code != ARGON2_OK) return fail(AppError::crypto(argon2_error_message(code)));
  // Argon2 was asked for exactly 32 bytes, so this size check passes; the SecretBytes holding the
  // raw output is released when the function returns.
  return AesKey::from_bytes(key.view());
}

Status check_stored_password_key_params(const PasswordKeyParams& params) {
  // Each bound is tested on its own: 65536 KiB with 49 passes is refused just as 2 GiB with one
  // pass is. Zero values pass here and reach argon2_hash, which names its own refusal.
  if (params.mem_kib > kMaxMemKib || params.iterations > kMaxIterations || params.parallelism > kMaxParallelism) {
    return fail(AppError::crypto(fmt::format(
        "password key parameters out of bounds (memory {} KiB, {} passes, {} lanes; at most {} KiB, {} passes, {} lanes)",
        params.mem_kib, params.iterations, params.parallelism, kMaxMemKib, kMaxIterations, kMaxParallelism)));
  }
  return {};
}

Result<AesKey> derive_stored_password_key(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                          const PasswordKeyParams& params) {
  TRY_STATUS(check_stored_password_key_params(params));
  return derive_password_key(password, salt, params);
}

}  // namespace tessak
