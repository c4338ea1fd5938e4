#pragma once

#include <cstdint>
#include <span>

#include "common/error.hpp"
#include "common/secret_bytes.hpp"

namespace tessak {

// HKDF-SHA256 (RFC 5869); an empty salt means no salt (a zero-filled block).
Result<SecretBytes> hkdf_sha256(std::span<const std::uint8_t> input_key, std::span<const std::uint8_t> salt,
                                std::span<const std::uint8_t> info, std::size_t length);

}  // namespace tessak
