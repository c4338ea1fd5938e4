#pragma once

#include <cstdint>
#include <span>

#include "common/crypto/aes_gcm.hpp"
#include "common/crypto/key_types.hpp"
#include "common/crypto/password_key.hpp"
#include "common/error.hpp"
#include "common/secret_bytes.hpp"

// Password → Argon2id → AES-256-GCM: the one construction behind every record that a password
// opens (the vault's verifier, the password-protected workspace key, backups). Each record
// keeps the pieces (salt, parameters, nonce, ciphertext) in its own layout; this makes and
// opens them and never decides where they are stored.
namespace tessak {

struct PasswordSealed {
  AesKey key;  // the password key, for a caller that keeps it (the unlocked vault)
  Salt salt;
  PasswordKeyParams params;  // what every writer stores
  AesGcmSealed box;
};

// A fresh salt, the password key over the password exactly as given with the writers'
// parameters, and the plaintext sealed under it with a fresh nonce.
Result<PasswordSealed> password_seal(std::span<const std::uint8_t> password, std::span<const std::uint8_t> plaintext);

// The key of a stored record, for a record whose own checks stand between the derivation and
// the opening (or that keeps the key).
class PasswordKey {
 public:
  // Derived from the stored salt (of whatever length the Argon2 rules accept) and parameters,
  // once check_stored_password_key_params has bounded them.
  static Result<PasswordKey> derive_stored(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                           const PasswordKeyParams& params);

  // "invalid nonce length" for a stored nonce that is not 12 bytes; "decryption failed (wrong
  // key or tampered data)" for a wrong password or an altered box.
  Result<SecretBytes> open(std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> ciphertext) const;

  const AesKey& key() const { return key_; }

 private:
  explicit PasswordKey(AesKey key) : key_(std::move(key)) {}

  AesKey key_;
};

// A stored record's pieces as read back, not checked yet.
struct StoredPasswordBox {
  std::span<const std::uint8_t> salt;
  PasswordKeyParams params;
  std::span<const std::uint8_t> nonce;
  std::span<const std::uint8_t> ciphertext;
};

// PasswordKey::derive_stored, then open.
Result<SecretBytes> password_open(std::span<const std::uint8_t> password, const StoredPasswordBox& box);

}  // namespace tessak
