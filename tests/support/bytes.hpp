/*
 * hex takes the decoded value directly, so it suits only well-formed hex, while bytes_of copies
 * text bytes unchanged.
 */
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/encoding/hex.hpp"

namespace tessak::testing {

inline std::vector<std::uint8_t> hex(std::string_view text) { return decode_hex(text).value(); }

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace tessak::testing
