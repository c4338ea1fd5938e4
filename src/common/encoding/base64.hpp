#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/secret_bytes.hpp"

namespace tessak {

// Standard alphabet with "=" padding, the only base64 form that Tessak writes or reads.
std::string encode_base64(std::span<const std::uint8_t> bytes);

// The same into zeroing storage, for the text of a key.
SecretBytes encode_base64_secret(std::span<const std::uint8_t> bytes);

// Strict decoding: canonical padding required, no stray bits in the last symbol, no white
// space. The error is the decoder's description of the fault.
std::expected<std::vector<std::uint8_t>, std::string> base64_decode_strict(std::string_view text);
std::expected<SecretBytes, std::string> base64_decode_strict_secret(std::string_view text);

// The helpers of keys, nonces and ciphertexts: white space around the text is trimmed; a
// fault is Crypto "base64 decode failed: {}".
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);
// The same without trimming.
Result<std::vector<std::uint8_t>> decode_base64_exact(std::string_view text);
// Base64 of exactly 32 bytes, else Crypto "expected 32-byte key".
Result<SecretBytes> decode_key32(std::string_view text);

}  // namespace tessak
