#pragma once

#include <cstdint>
#include <string_view>

namespace tessak {

// SipHash-1-3 (one compression round, three finalisation rounds) keyed with zeros, read as
// the little-endian 64-bit number the algorithm defines. Stored file names depend on it, so
// neither the rounds nor the key may change.
std::uint64_t siphash13_zero_key(std::string_view bytes);

}  // namespace tessak
