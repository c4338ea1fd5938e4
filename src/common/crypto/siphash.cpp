/*
 * Computes a 64-bit SipHash-1-3 through OpenSSL's MAC interface. It fetches the algorithm and a
 * fresh context on each call and frees both on return. Any OpenSSL failure panics, since the
 * function has no error to return.
 */
#include "common/crypto/siphash.hpp"

#include <array>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "common/panic.hpp"

namespace tessak {

std::uint64_t siphash13_zero_key(std::string_view bytes) {
  const std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "SIPHASH", nullptr),
                                                              &EVP_MAC_free);
  if (!mac) panic("SipHash is not available");
  const std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(EVP_MAC_CTX_new(mac.get()),
                                                                      &EVP_MAC_CTX_free);
  if (!ctx) panic("SipHash context could not be made");

  std::array<unsigned char, 16> key{};
  // Size 8 asks for the 64-bit tag. Rounds of 1 and 3 replace SipHash's usual 2 and 4, giving
  // SipHash-1-3.
  unsigned int size = 8;
  unsigned int c_rounds = 1;
  unsigned int d_rounds = 3;
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_SIZE, &size),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds),
      OSSL_PARAM_construct_end(),
  };
  std::array<unsigned char, 8> out{};
  std::size_t written = 0;
  // Init, update and final are chained with short-circuit ||, so the first failing step panics. A
  // tag of any length other than 8 bytes is refused the same way.
  if (EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1 ||
      EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1 ||
      EVP_MAC_final(ctx.get(), out.data(), &written, out.size()) != 1 || written != out.size()) {
    panic("SipHash failed");
  }
  std::uint64_t value = 0;
  // Byte i lands at bits 8i, reading the tag little-endian. For example, out[0] = 0x01 with the
  // rest zero gives 1, while out[7] = 0x01 gives 1 << 56.
  for (std::size_t i = 0; i < out.size(); ++i) value |= static_cast<std::uint64_t>(out[i]) << (8 * i);
  return value;
}

}  // namespace tessak
