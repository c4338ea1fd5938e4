#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "common/error.hpp"
#include "common/secret_bytes.hpp"

// The fixed-size values of AES-256-GCM, Argon2id and the sealed box, each its own type, so that
// a key handed where a nonce belongs, a salt where a key belongs, or one job's key where
// another's belongs does not compile. Bytes read back from a file or a row become one of these
// only through `from_bytes`, which checks the size.
namespace tessak {

namespace crypto_detail {

// Overwrites key bytes with zeros in a way the compiler may not leave out.
void wipe_key_bytes(std::span<std::uint8_t> bytes);

// N bytes of key material: overwritten with zeros when released or moved from, never copied.
template <std::size_t N>
class KeyBytes {
 public:
  static constexpr std::size_t kSize = N;

  KeyBytes(const KeyBytes&) = delete;
  KeyBytes& operator=(const KeyBytes&) = delete;
  KeyBytes(KeyBytes&& other) noexcept : bytes_(other.bytes_) { wipe_key_bytes(other.bytes_); }
  KeyBytes& operator=(KeyBytes&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      wipe_key_bytes(other.bytes_);
    }
    return *this;
  }
  ~KeyBytes() { wipe_key_bytes(bytes_); }

  std::span<const std::uint8_t, N> view() const { return bytes_; }
  static constexpr std::size_t size() { return N; }

 protected:
  KeyBytes() = default;
  // Fails with Crypto `refusal` for any other size.
  Status assign(std::span<const std::uint8_t> bytes, const char* refusal);
  void fill_os_random();
  // Compared in a time that does not depend on where they differ.
  bool equals(const KeyBytes& other) const;

 private:
  std::array<std::uint8_t, N> bytes_{};
};

extern template class KeyBytes<32>;

// The one place where the key types below are made, each from random or from checked bytes.
struct KeyMaker;

}  // namespace crypto_detail

// A 32-byte AES-256 key of this device's own (a password key, the device wrapping key, a
// sealed box's key): the one key type that AES-GCM takes.
class AesKey : public crypto_detail::KeyBytes<32> {
 public:
  // Straight from the operating system's random source.
  static AesKey os_random();
  // Fails with Crypto "invalid key length" for any other size.
  static Result<AesKey> from_bytes(std::span<const std::uint8_t> bytes);

  // A copy in zeroing storage, for holders of key bytes of any size (the vault key).
  SecretBytes to_secret() const { return SecretBytes(view()); }

  bool operator==(const AesKey& other) const { return equals(other); }

 private:
  friend struct crypto_detail::KeyMaker;
  AesKey() = default;
};

// The 32-byte key of one workspace epoch, shared by every member device through its grants:
// the key of sync's sealed content and the salt of its nonces. Not an AesKey, so that it never
// stands for a device's own key; the AES job reaches its key only through `aes_key()`.
class WorkspaceKey {
 public:
  static constexpr std::size_t kSize = AesKey::kSize;

  // Straight from the operating system's random source: the key of a new epoch.
  static WorkspaceKey os_random();
  // Fails with Crypto "invalid key length" for any other size.
  static Result<WorkspaceKey> from_bytes(std::span<const std::uint8_t> bytes);

  // The bytes, for sealing the key into a grant or under a password and as a KDF salt.
  std::span<const std::uint8_t, kSize> view() const { return key_.view(); }
  static constexpr std::size_t size() { return kSize; }
  const AesKey& aes_key() const { return key_; }

  bool operator==(const WorkspaceKey& other) const { return key_ == other.key_; }

 private:
  explicit WorkspaceKey(AesKey key) : key_(std::move(key)) {}

  AesKey key_;
};

// The 32-byte X25519 shared secret of a sealed box: only ever the input of the KDF that gives
// the box's AES key, never a key itself.
class X25519SharedSecret : public crypto_detail::KeyBytes<32> {
 public:
  // Fails with Crypto "invalid key length" for any other size.
  static Result<X25519SharedSecret> from_bytes(std::span<const std::uint8_t> bytes);

 private:
  friend struct crypto_detail::KeyMaker;
  X25519SharedSecret() = default;
};

// A device's own 32-byte X25519 static secret (or a sealed box's one-time secret): the one key
// type that X25519 takes, so that no other job's key can stand for it.
class X25519SecretKey : public crypto_detail::KeyBytes<32> {
 public:
  // Straight from the operating system's random source.
  static X25519SecretKey os_random();
  // Fails with Crypto "invalid key length" for any other size.
  static Result<X25519SecretKey> from_bytes(std::span<const std::uint8_t> bytes);

 private:
  friend struct crypto_detail::KeyMaker;
  X25519SecretKey() = default;
};

namespace crypto_detail {

// Bytes that are not secret and read as a range, for storing and encoding.
template <std::size_t N>
class OpenBytes {
 public:
  static constexpr std::size_t kSize = N;

  const std::uint8_t* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return N; }
  const std::uint8_t* begin() const { return bytes_.data(); }
  const std::uint8_t* end() const { return bytes_.data() + N; }

  bool operator==(const OpenBytes&) const = default;

 protected:
  std::array<std::uint8_t, N> bytes_{};
};

}  // namespace crypto_detail

// A 12-byte AES-GCM nonce.
class Nonce : public crypto_detail::OpenBytes<12> {
 public:
  // From the per-thread generator that the operating system seeds.
  static Nonce random();
  // Straight from the operating system's random source.
  static Nonce os_random();
  // Fails with Crypto "invalid nonce length" for any other size.
  static Result<Nonce> from_bytes(std::span<const std::uint8_t> bytes);

  bool operator==(const Nonce&) const = default;

 private:
  Nonce() = default;
};

// The 16-byte salt that a password key is derived with; a new one for every record written.
class Salt : public crypto_detail::OpenBytes<16> {
 public:
  // From the per-thread generator that the operating system seeds.
  static Salt random();

  bool operator==(const Salt&) const = default;

 private:
  Salt() = default;
};

}  // namespace tessak
