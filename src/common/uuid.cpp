/*
 * Generates random version-4 UUIDs as hexadecimal strings, and builds and checks prefixed
 * identifiers made from them.
 */
#include "common/uuid.hpp"

#include "common/crypto/random.hpp"
#include "common/encoding/hex.hpp"

namespace tessak {

std::string uuid_v4_simple() {
  auto bytes = random_array<16>();
  // Byte 6's high nibble becomes 4, the version, and byte 8's top two bits become binary 10, the
  // variant.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return encode_hex(bytes);
}

std::string uuid_v4_hyphenated() {
  const auto digits = uuid_v4_simple();
  return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' + digits.substr(16, 4) +
         '-' + digits.substr(20);
}

std::string new_prefixed_id(std::string_view prefix) { return std::string(prefix) + uuid_v4_simple(); }

bool matches_hex_id(std::string_view id, std::string_view prefix, std::size_t digits) {
  // The length test comes first, so an id of the wrong size fails before any digit is checked.
  return id.size() == prefix.size() + digits && id.starts_with(prefix) && is_lower_hex(id.substr(prefix.size()));
}

}  // namespace tessak
