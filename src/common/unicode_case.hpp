#pragma once

#include <string>
#include <string_view>

namespace tessak {

// Full Unicode lower-casing, locale-independent (so "ẞ" becomes "ß", the Kelvin sign "k", and
// a final capital sigma "ς"). Bytes that are not valid UTF-8 are kept as they are.
std::string to_unicode_lower(std::string_view text);

}  // namespace tessak
