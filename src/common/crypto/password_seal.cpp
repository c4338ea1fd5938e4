/*
 * Seals and opens password records by chaining a salt, an Argon2id key and AES-GCM. Opening runs
 * in a fixed order: the bounds on the stored parameters, the Argon2 derivation, the nonce length
 * check, then decryption. A malformed nonce therefore still costs one full derivation.
 */
#include "common/crypto/password_seal.hpp"

namespace tessak {

Result<PasswordSealed> password_seal(std::span<const std::uint8_t> password, std::span<const std::uint8_t> plaintext) {
  const Salt salt = random_salt();
  // The key outlives the sealing and is moved into the result, so a caller can keep the unlocked
  // key without deriving it again.
  AesKey key = TRY(derive_password_key(password, salt, kPasswordKeyParams));
  AesGcmSealed box = TRY(aes_gcm_seal(key, plaintext));
  return PasswordSealed{std::move(key), salt, kPasswordKeyParams, std::move(box)};
}

Result<PasswordKey> PasswordKey::derive_stored(std::span<const std::uint8_t> password,
                                               std::span<const std::uint8_t> salt, const PasswordKeyParams& params) {
  return PasswordKey(TRY(derive_stored_password_key(password, salt, params)));
}

Result<SecretBytes> PasswordKey::open(std::span<const std::uint8_t> nonce,
                                      std::span<const std::uint8_t> ciphertext) const {
  return aes_gcm_open(key_, TRY(Nonce::from_bytes(nonce)), ciphertext);
}

Result<SecretBytes> password_open(std::span<const std::uint8_t> password, const StoredPasswordBox& box) {
  const PasswordKey key = TRY(PasswordKey::derive_stored(password, box.salt, box.params));
  return key.open(box.nonce, box.ciphertext);
}

}  // namespace tessak
