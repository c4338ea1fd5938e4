/*
 * Wraps OpenSSL's X25519. It builds a private key object from the secret bytes, derives the
 * matching public key, and agrees a shared secret with a peer's raw public key. Every OpenSSL
 * object is held by a unique_ptr alias and freed on each return. A shared secret that comes out
 * all zeros is refused, as a low-order peer key produces.
 */
#include "common/crypto/x25519.hpp"

#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "common/crypto/openssl_error.hpp"
#include "common/secret_bytes.hpp"

namespace tessak {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

Result<Key> private_key(const X25519SecretKey& secret) {
  Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.view().data(), secret.size()),
          &EVP_PKEY_free);
  // Carries OpenSSL's queued reason, or "invalid X25519 secret" when none is queued.
  if (!key) return fail(crypto_detail::openssl_failure("invalid X25519 secret"));
  return key;
}

AppError low_order_peer() { return AppError::crypto("X25519 shared secret is all zeros (low-order public key)"); }

}  // namespace

Result<X25519PublicKey> x25519_public_key(const X25519SecretKey& secret) {
  const Key key = TRY(private_key(secret));
  X25519PublicKey out{};
  std::size_t length = out.size();
  // length goes in as 32 and must come back as 32, or the call counts as failed.
  if (EVP_PKEY_get_raw_public_key(key.get(), out.data(), &length) != 1 || length != out.size()) {
    return fail(crypto_detail::openssl_failure("X25519 public key failed"));
  }
  return out;
}

Result<X25519SharedSecret> x25519_shared_secret(const X25519SecretKey& secret,
                                                std::span<const std::uint8_t> peer_public) {
  // Checked before OpenSSL parses the key, so a 31- or 33-byte key gets this message.
  if (peer_public.size() != 32) return fail(AppError::crypto("X25519 public key must be 32 bytes"));
  const Key key = TRY(private_key(secret));
  const Key peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer_public.data(), peer_public.size()),
                 &EVP_PKEY_free);
  if (!peer) return fail(crypto_detail::openssl_failure("invalid X25519 public key"));
  const KeyContext ctx(EVP_PKEY_CTX_new(key.get(), nullptr), &EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1) {
    return fail(crypto_detail::openssl_failure("X25519 key agreement failed"));
  }
  SecretBytes shared(32);
  std::size_t length = shared.size();
  // OpenSSL refuses to derive an all-zero secret; the check below holds whatever it does.
  if (EVP_PKEY_derive(ctx.get(), shared.data(), &length) != 1) {
    // Empties OpenSSL's error queue and discards the text, so the reported failure is the
    // low-order one and no stale error reaches a later call.
    crypto_detail::openssl_error_text("");
    return fail(low_order_peer());
  }
  static const std::uint8_t kZeros[32] = {};
  // CRYPTO_memcmp compares all 32 bytes in constant time. A short output length is refused with
  // the same error.
  if (length != 32 || CRYPTO_memcmp(shared.data(), kZeros, 32) == 0) return fail(low_order_peer());
  // Cannot fail on size, since the length of 32 was checked just above.
  return X25519SharedSecret::from_bytes(shared.view());
}

}  // namespace tessak
