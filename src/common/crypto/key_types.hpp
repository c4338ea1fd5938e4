#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/error.hpp"
#include "common/secret_bytes.hpp"

// The fixed-size values of AES-256-GCM and Argon2id, each its own type, so that a key handed
// where a nonce belongs (or a salt where a key belongs) does not compile. Bytes read back from
// a file or a row become one of these only through `from_bytes`, which checks the size.
namespace tessak {

// A 32-byte AES-256 key: overwritten with zeros when released or moved from, never copied.
class AesKey {
 public:
  static constexpr std::size_t kSize = 32;

  // Straight from the operating system's random source.
  static AesKey os_random();
  // Fails with Crypto "invalid key length" for any other size.
  static Result<AesKey> from_bytes(std::span<const std::uint8_t> bytes);

  AesKey(const AesKey&) = delete;
  AesKey& operator=(const AesKey&) = delete;
  AesKey(AesKey&& other) noexcept;
  AesKey& operator=(AesKey&& other) noexcept;
  ~AesKey();

  std::span<const std::uint8_t, kSize> view() const { return bytes_; }
  // A copy in zeroing storage, for holders of key bytes of any size (the vault key).
  SecretBytes to_secret() const { return SecretBytes(view()); }

 private:
  AesKey() = default;
  void wipe();

  std::array<std::uint8_t, kSize> bytes_{};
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
