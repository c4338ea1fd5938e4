/*
 * Runs HKDF-SHA256 through OpenSSL's provider KDF interface. It fetches the HKDF algorithm and
 * makes a context, then passes the digest, key, optional salt and info as one parameter list. The
 * output is derived straight into zeroing storage. Each OpenSSL object is owned by a unique_ptr,
 * so it is freed on every return path.
 */
#include "common/crypto/hkdf.hpp"

#include <memory>

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "common/crypto/openssl_error.hpp"

namespace tessak {

Result<SecretBytes> hkdf_sha256(std::span<const std::uint8_t> input_key, std::span<const std::uint8_t> salt,
                                std::span<const std::uint8_t> info, std::size_t length) {
  using crypto_detail::openssl_failure;
  // Fetched from the default library context. A missing provider gives a Crypto error carrying
  // OpenSSL's queued reason, or "HKDF unavailable" when none is queued.
  std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
  if (!kdf) return fail(openssl_failure("HKDF unavailable"));
  std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), &EVP_KDF_CTX_free);
  if (!ctx) return fail(openssl_failure("HKDF unavailable"));

  // A writable array because the parameter constructor takes a non-const char pointer; the length
  // 0 lets OpenSSL measure the string itself.
  char digest[] = "SHA256";
  // Room for four parameters at most (digest, key, optional salt, info) plus the end marker.
  OSSL_PARAM params[5];
  int n = 0;
  params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(input_key.data()),
                                                  input_key.size());
  // Leaving the salt parameter out, rather than passing an empty one, lets HKDF fall back to its
  // default zero-filled salt.
  if (!salt.empty()) {
    params[n++] =
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.data()), salt.size());
  }
  params[n++] =
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<std::uint8_t*>(info.data()), info.size());
  params[n] = OSSL_PARAM_construct_end();

  // The whole requested length is derived in one call. A length HKDF refuses, such as more than
  // 255 blocks of 32 bytes (8160 bytes), fails here.
  SecretBytes out(length);
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) return fail(openssl_failure("HKDF failed"));
  return out;
}

}  // namespace tessak
