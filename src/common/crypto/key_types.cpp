#include "common/crypto/key_types.hpp"

#include <algorithm>

#include "common/crypto/constant_time.hpp"
#include "common/crypto/random.hpp"

namespace tessak {
namespace {

// Bytes read back from a file or a row take a fixed size or are refused with `refusal`.
template <std::size_t N>
Status copy_exact(std::span<const std::uint8_t> bytes, std::array<std::uint8_t, N>& into, const char* refusal) {
  if (bytes.size() != N) return fail(AppError::crypto(refusal));
  std::ranges::copy(bytes, into.begin());
  return {};
}

}  // namespace

AesKey AesKey::os_random() {
  AesKey key;
  fill_os_random(key.bytes_);
  return key;
}

Result<AesKey> AesKey::from_bytes(std::span<const std::uint8_t> bytes) {
  AesKey key;
  TRY_STATUS(copy_exact(bytes, key.bytes_, "invalid key length"));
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
  Nonce nonce;
  TRY_STATUS(copy_exact(bytes, nonce.bytes_, "invalid nonce length"));
  return nonce;
}

Salt Salt::random() {
  Salt salt;
  fill_random(salt.bytes_);
  return salt;
}

}  // namespace tessak
