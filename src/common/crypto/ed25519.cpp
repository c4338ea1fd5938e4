/*
 * Signs and verifies with Ed25519 through OpenSSL raw keys, and checks public-key encodings with
 * big-number arithmetic. A signing key keeps its 32-byte seed and the derived public key, and
 * rebuilds the OpenSSL key on each sign. Verification first runs ed25519_point_error, which
 * rejects keys that are non-canonical or not on the curve. It then lets OpenSSL verify a signature
 * of exactly 64 bytes.
 */
#include "common/crypto/ed25519.hpp"

#include <algorithm>
#include <memory>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include "common/crypto/openssl_error.hpp"

namespace tessak {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Number = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
using NumberContext = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

Number number() { return Number(BN_new(), &BN_free); }

Number number_from_word(unsigned long value) {
  Number n = number();
  BN_set_word(n.get(), value);
  return n;
}

AppError invalid_signing_key(std::string_view why) { return AppError::crypto("invalid signing key: " + std::string(why)); }

}  // namespace

Result<Ed25519SigningKey> Ed25519SigningKey::from_seed(SecretBytes seed) {
  // The seed length is checked before OpenSSL sees it.
  if (seed.size() != 32) return fail(AppError::crypto("Ed25519 seed must be 32 bytes"));
  const Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()), &EVP_PKEY_free);
  if (!key) return fail(crypto_detail::openssl_failure("invalid Ed25519 seed"));
  Ed25519PublicKey public_key{};
  std::size_t length = public_key.size();
  // OpenSSL derives the public key from the seed; anything other than exactly 32 bytes written
  // fails.
  if (EVP_PKEY_get_raw_public_key(key.get(), public_key.data(), &length) != 1 || length != public_key.size()) {
    return fail(crypto_detail::openssl_failure("Ed25519 public key failed"));
  }
  return Ed25519SigningKey(std::move(seed), public_key);
}

Result<Ed25519Signature> Ed25519SigningKey::sign(std::span<const std::uint8_t> message) const {
  // The OpenSSL key is rebuilt from the seed on every call, so the object holds only the seed and
  // the public key.
  const Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed_.data(), seed_.size()), &EVP_PKEY_free);
  const DigestContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  Ed25519Signature signature{};
  std::size_t length = signature.size();
  if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1 ||
      length != signature.size()) {
    return fail(crypto_detail::openssl_failure("Ed25519 signing failed"));
  }
  return signature;
}

std::optional<std::string> ed25519_point_error(std::span<const std::uint8_t> public_key) {
  if (public_key.size() != 32) return "public key must be 32 bytes";
  // y is the little-endian number without its top bit, which holds the sign of x.
  std::array<std::uint8_t, 32> big_endian{};
  // Reversed into big-endian for BN_bin2bn, so the sign bit, the top bit of the last encoded byte,
  // lands in big_endian[0].
  std::reverse_copy(public_key.begin(), public_key.end(), big_endian.begin());
  const bool x_sign = (big_endian[0] & 0x80) != 0;
  big_endian[0] &= 0x7F;

  const NumberContext ctx(BN_CTX_new(), &BN_CTX_free);
  Number p = number_from_word(19);  // p = 2^255 - 19
  Number two_255 = number();
  BN_set_bit(two_255.get(), 255);
  // p is computed as 2^255 minus 19, in place over the 19.
  BN_sub(p.get(), two_255.get(), p.get());

  Number y(BN_bin2bn(big_endian.data(), big_endian.size(), nullptr), &BN_free);
  // A y of p or more would be a second encoding of y minus p, so it is rejected.
  if (BN_cmp(y.get(), p.get()) >= 0) return "point encoding is not canonical";

  // d = -121665 / 121666 mod p; x^2 = (y^2 - 1) / (d y^2 + 1).
  Number d = number(), inverse = number(), y2 = number(), u = number(), v = number(), x2 = number();
  Number one = number_from_word(1);
  Number numerator = number_from_word(121665);
  // The numerator becomes p minus 121665, which is -121665 mod p.
  BN_mod_sub(numerator.get(), p.get(), numerator.get(), p.get(), ctx.get());
  Number denominator = number_from_word(121666);
  BN_mod_inverse(inverse.get(), denominator.get(), p.get(), ctx.get());
  BN_mod_mul(d.get(), numerator.get(), inverse.get(), p.get(), ctx.get());
  BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get());
  BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get());
  BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get());
  BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get());
  // d·y²+1 has no inverse only when it is 0 mod p, and then no x fits the curve equation.
  if (BN_mod_inverse(inverse.get(), v.get(), p.get(), ctx.get()) == nullptr) return "point is not on the curve";
  BN_mod_mul(x2.get(), u.get(), inverse.get(), p.get(), ctx.get());
  // x² of 0 means x is 0. An encoding with x 0 and the sign bit set is a second encoding of the
  // same point.
  if (BN_is_zero(x2.get())) {
    if (x_sign) return "point encoding is not canonical";
    return std::nullopt;
  }
  // x^2 must be a square: Euler's criterion, (x^2)^((p-1)/2) == 1.
  Number exponent = number(), legendre = number();
  BN_sub(exponent.get(), p.get(), one.get());
  BN_rshift1(exponent.get(), exponent.get());
  BN_mod_exp(legendre.get(), x2.get(), exponent.get(), p.get(), ctx.get());
  // Euler's criterion gives 1 for a nonzero square and p-1 otherwise, so any other result means no
  // x exists.
  if (!BN_is_one(legendre.get())) return "point is not on the curve";
  return std::nullopt;
}

Status ed25519_verify(std::span<const std::uint8_t> public_key, std::span<const std::uint8_t> message,
                      std::span<const std::uint8_t> signature) {
  // The point check runs before OpenSSL builds the key, so a rejected key reports its specific
  // reason.
  if (auto why = ed25519_point_error(public_key)) return fail(invalid_signing_key(*why));
  const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()),
                &EVP_PKEY_free);
  if (!key) return fail(invalid_signing_key(crypto_detail::openssl_error_text("key rejected")));
  const DigestContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return fail(invalid_signing_key(crypto_detail::openssl_error_text("key rejected")));
  }
  // A signature that is not 64 bytes is invalid without calling EVP_DigestVerify.
  const bool valid = signature.size() == 64 &&
                     EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
  crypto_detail::openssl_error_text("");
  // A bad signature is reported apart from a bad key.
  if (!valid) return fail(AppError::crypto("device signature verification failed"));
  return {};
}

}  // namespace tessak
