/*
 * Declares one-shot SHA-256 over bytes or text, returning the 32-byte digest by value.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tessak {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view text);

}  // namespace tessak
