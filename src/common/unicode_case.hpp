#pragma once

#include <string>
#include <string_view>

namespace tessak {

// The full Unicode lower-case mapping of UTF-8 text, independent of any locale (so "İ"
// becomes "i̇" and a final capital sigma "ς").
std::string unicode_lower(std::string_view text);

// The Alphabetic property, or a numeric general category (Nd, Nl, No).
bool is_unicode_alphanumeric(char32_t c);

}  // namespace tessak
