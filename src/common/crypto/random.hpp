#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/secret_bytes.hpp"

namespace tessak {

// Straight from the operating system's random source: for keys (device keys, wrapping keys,
// workspace keys, ephemeral keys) and the nonces of sealed boxes.
void fill_os_random(std::span<std::uint8_t> out);
SecretBytes os_random_secret(std::size_t size);

// From the per-thread generator that the operating system seeds: for nonces, salts and ids.
void fill_random(std::span<std::uint8_t> out);

template <std::size_t N>
std::array<std::uint8_t, N> random_array() {
  std::array<std::uint8_t, N> out{};
  fill_random(out);
  return out;
}

}  // namespace tessak
