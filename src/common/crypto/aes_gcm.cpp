/*
 * Seals and opens data with AES-256-GCM through OpenSSL's EVP calls, appending the 16-byte tag to
 * the ciphertext. The nonce length is set before the key and nonce are loaded. The two-argument
 * seal draws a fresh nonce and calls the three-argument one. Opening splits the last 16 bytes off
 * as the tag and returns plaintext only once that tag checks.
 */
#include "common/crypto/aes_gcm.hpp"

#include <memory>

#include <openssl/evp.h>

#include "common/crypto/openssl_error.hpp"

namespace tessak {
namespace {

constexpr std::size_t kTagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext new_context() { return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

AppError decryption_failed() { return AppError::crypto("decryption failed (wrong key or tampered data)"); }

}  // namespace

Result<std::vector<std::uint8_t>> aes_gcm_seal(const AesKey& key, const Nonce& nonce,
                                               std::span<const std::uint8_t> plaintext) {
  using crypto_detail::openssl_failure;
  auto ctx = new_context();
  // The cipher is chosen first with no key, so the IV length can be set to nonce.size() before the
  // second init loads the key and nonce.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.view().data(), nonce.data()) != 1) {
    return fail(openssl_failure("cipher set-up failed"));
  }
  // The output is sized for the plaintext plus the tag. For example, 100 plaintext bytes give a
  // 116-byte buffer with the tag at offset 100.
  std::vector<std::uint8_t> out(plaintext.size() + kTagSize);
  int written = 0;
  // The update call is skipped for empty plaintext, so a 0-byte message seals to the 16-byte tag
  // alone.
  if (!plaintext.empty() &&
      EVP_EncryptUpdate(ctx.get(), out.data(), &written, plaintext.data(), static_cast<int>(plaintext.size())) != 1) {
    return fail(openssl_failure("encryption failed"));
  }
  int final_written = 0;
  // The GCM final step adds no bytes, so the tag can be read right after it into the last 16
  // bytes.
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &final_written) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + plaintext.size()) != 1) {
    return fail(openssl_failure("encryption failed"));
  }
  return out;
}

Result<AesGcmSealed> aes_gcm_seal(const AesKey& key, std::span<const std::uint8_t> plaintext) {
  AesGcmSealed sealed{Nonce::random(), {}};
  sealed.ciphertext = TRY(aes_gcm_seal(key, sealed.nonce, plaintext));
  return sealed;
}

Result<SecretBytes> aes_gcm_open(const AesKey& key, const Nonce& nonce, std::span<const std::uint8_t> ciphertext) {
  // Input shorter than a tag cannot open. It gets the same error as a bad tag, so callers cannot
  // tell the two causes apart.
  if (ciphertext.size() < kTagSize) return fail(decryption_failed());
  auto ctx = new_context();
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.view().data(), nonce.data()) != 1) {
    return fail(crypto_detail::openssl_failure("cipher set-up failed"));
  }
  const std::size_t body = ciphertext.size() - kTagSize;
  SecretBytes plaintext(body);
  int written = 0;
  // The bytes decrypted here are not yet authenticated; they are returned only after the tag check
  // below passes.
  if (body > 0 && EVP_DecryptUpdate(ctx.get(), plaintext.data(), &written, ciphertext.data(), static_cast<int>(body)) != 1) {
    return fail(decryption_failed());
  }
  // The ctrl call takes a non-const pointer; the tag bytes are only read.
  auto* tag = const_cast<std::uint8_t*>(ciphertext.data() + body);
  int final_written = 0;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), plaintext.data() + written, &final_written) != 1) {
    crypto_detail::openssl_error_text("");
    // A wrong key and tampered data give one error, and the unauthenticated plaintext is dropped.
    return fail(decryption_failed());
  }
  return plaintext;
}

}  // namespace tessak
