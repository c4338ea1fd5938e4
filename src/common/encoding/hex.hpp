#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessak {

// Lower-case hexadecimal, two digits per byte.
std::string encode_hex(std::span<const std::uint8_t> bytes);

// Accepts lower- and upper-case digits; none for an odd length or another character.
std::optional<std::vector<std::uint8_t>> decode_hex(std::string_view text);

// True when every character is a lower-case hexadecimal digit.
bool is_lower_hex(std::string_view text);

}  // namespace tessak
