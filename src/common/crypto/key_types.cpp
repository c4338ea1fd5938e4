/*
 * Makes the fixed-size keys, nonces and salts, either from random bytes or from size-checked
 * input. KeyMaker is a friend of each key class, so only it reaches their private constructors and
 * the protected assign and fill of KeyBytes. The public factories all delegate to it. Nonce and
 * Salt fill their own protected arrays directly.
 */
#include "common/crypto/key_types.hpp"

#include <algorithm>

#include "common/crypto/constant_time.hpp"
#include "common/crypto/random.hpp"

namespace tessak {
namespace crypto_detail {

void wipe_key_bytes(std::span<std::uint8_t> bytes) { cleanse(bytes.data(), bytes.size()); }

template <std::size_t N>
Status KeyBytes<N>::assign(std::span<const std::uint8_t> bytes, const char* refusal) {
  // The size is checked before copying, so a refused input leaves the key at its zero-initialised
  // bytes; for example, 16 bytes offered to a 32-byte key fail with `refusal`.
  if (bytes.size() != N) return fail(AppError::crypto(refusal));
  std::ranges::copy(bytes, bytes_.begin());
  return {};
}

template <std::size_t N>
void KeyBytes<N>::fill_os_random() {
  ::tessak::fill_os_random(bytes_);
}

template <std::size_t N>
bool KeyBytes<N>::equals(const KeyBytes& other) const {
  return equal_constant_time(view(), other.view());
}

// Only the 32-byte instantiation is built here, matching the header's extern declaration; a
// KeyBytes of any other N would not link.
template class KeyBytes<32>;

struct KeyMaker {
  template <class Key>
  static Key os_random() {
    Key key;
    key.fill_os_random();
    return key;
  }

  // Fails with Crypto "invalid key length" for any other size.
  template <class Key>
  static Result<Key> from_bytes(std::span<const std::uint8_t> bytes) {
    Key key;
    // On a wrong size the half-made key is destroyed, which wipes it, and only the error is
    // returned.
    TRY_STATUS(key.assign(bytes, "invalid key length"));
    return key;
  }
};

}  // namespace crypto_detail

using crypto_detail::KeyMaker;

AesKey AesKey::os_random() { return KeyMaker::os_random<AesKey>(); }

Result<AesKey> AesKey::from_bytes(std::span<const std::uint8_t> bytes) { return KeyMaker::from_bytes<AesKey>(bytes); }

// Wraps a fresh AES key; moving it into WorkspaceKey wipes the temporary's bytes.
WorkspaceKey WorkspaceKey::os_random() { return WorkspaceKey(AesKey::os_random()); }

Result<WorkspaceKey> WorkspaceKey::from_bytes(std::span<const std::uint8_t> bytes) {
  // Reuses the AES size check, so a wrong size fails with the same "invalid key length".
  return WorkspaceKey(TRY(AesKey::from_bytes(bytes)));
}

Result<X25519SharedSecret> X25519SharedSecret::from_bytes(std::span<const std::uint8_t> bytes) {
  return KeyMaker::from_bytes<X25519SharedSecret>(bytes);
}

X25519SecretKey X25519SecretKey::os_random() { return KeyMaker::os_random<X25519SecretKey>(); }

Result<X25519SecretKey> X25519SecretKey::from_bytes(std::span<const std::uint8_t> bytes) {
  return KeyMaker::from_bytes<X25519SecretKey>(bytes);
}

Nonce Nonce::random() {
  Nonce nonce;
  // Ordinary nonces come from the per-thread generator, unlike os_random below, which reads the
  // operating system directly.
  fill_random(nonce.bytes_);
  return nonce;
}

Nonce Nonce::os_random() {
  Nonce nonce;
  fill_os_random(nonce.bytes_);
  return nonce;
}

Result<Nonce> Nonce::from_bytes(std::span<const std::uint8_t> bytes) {
  Nonce nonce;
  // Checked before any copy; a 16-byte input fails and no nonce is returned.
  if (bytes.size() != Nonce::kSize) return fail(AppError::crypto("invalid nonce length"));
  std::ranges::copy(bytes, nonce.bytes_.begin());
  return nonce;
}

Salt Salt::random() {
  Salt salt;
  fill_random(salt.bytes_);
  return salt;
}

}  // namespace tessak
