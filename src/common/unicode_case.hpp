#pragma once

#include <string>
#include <string_view>

namespace tessak {

// The full Unicode lower-case mapping of the text (one character may become several, a final
// capital sigma becomes "ς"), independent of any locale. Bytes that are not UTF-8 are replaced
// by U+FFFD first.
std::string unicode_lower(std::string_view text);

}  // namespace tessak
