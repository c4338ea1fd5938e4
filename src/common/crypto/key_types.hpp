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

// A 12-byte AES-GCM nonce. Not secret: it reads as a range of bytes, for storing and encoding.
class Nonce {
 public:
  static constexpr std::size_t kSize = 12;

  // From the per-thread generator that the operating system seeds.
  static Nonce random();
  // Straight from the operating system's random source.
  static Nonce os_random();
  // Fails with Crypto "invalid nonce length" for any other size.
  static Result<Nonce> from_bytes(std::span<const std::uint8_t> bytes);

  const std::uint8_t* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return kSize; }
  const std::uint8_t* begin() const { return bytes_.data(); }
  const std::uint8_t* end() const { return bytes_.data() + kSize; }

  bool operator==(const Nonce&) const = default;

 private:
  Nonce() = default;

  std::array<std::uint8_t, kSize> bytes_{};
};

// The 16-byte salt that a password key is derived with; a new one for every record written.
class Salt {
 public:
  static constexpr std::size_t kSize = 16;

  // From the per-thread generator that the operating system seeds.
  static Salt random();

  const std::uint8_t* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return kSize; }
  const std::uint8_t* begin() const { return bytes_.data(); }
  const std::uint8_t* end() const { return bytes_.data() + kSize; }

  bool operator==(const Salt&) const = default;

 private:
  Salt() = default;

  std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace tessak
