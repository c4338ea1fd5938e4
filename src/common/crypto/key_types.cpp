#include "common/crypto/key_types.hpp"

#include <algorithm>

#include "common/crypto/constant_time.hpp"
#include "common/crypto/random.hpp"

namespace tessak {

AesKey AesKey::os_random() {
  AesKey key;
  fill_os_random(key.bytes_);
  return key;
}

Result<AesKey> AesKey::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kSize) return fail(AppError::crypto("invalid key length"));
  AesKey key;
  std::ranges::copy(bytes, key.bytes_.begin());
  return key;
}

AesKey::AesKey(AesKey&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }

AesKey& AesKey::operator=(AesKey&& other) noexcept {
  if (this != &other) {
    bytes_ = other.bytes_;
    other.wipe();
  }
  return *this;
}

AesKey::~AesKey() { wipe(); }

void AesKey::wipe() { cleanse(bytes_.data(), bytes_.size()); }

Nonce Nonce::random() {
  Nonce nonce;
  fill_random(nonce.bytes_);
  return nonce;
}

Nonce Nonce::os_random() {
  Nonce nonce;
  fill_os_random(nonce.bytes_);
  return nonce;
}

Result<Nonce> Nonce::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kSize) return fail(AppError::crypto("invalid nonce length"));
  Nonce nonce;
  std::ranges::copy(bytes, nonce.bytes_.begin());
  return nonce;
}

Salt Salt::random() {
  Salt salt;
  fill_random(salt.bytes_);
  return salt;
}

}  // namespace tessak
