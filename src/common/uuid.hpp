#pragma once

#include <string>
#include <string_view>

namespace tessak {

// A random version-4 UUID as 32 lower-case hexadecimal digits without dashes.
std::string uuid_v4_simple();
// The same in the hyphenated 8-4-4-4-12 form.
std::string uuid_v4_hyphenated();

// `prefix` followed by uuid_v4_simple(): "ws_…", "mem_…", "approval_…".
std::string new_prefixed_id(std::string_view prefix);

// True when `id` is `prefix` followed by exactly `digits` lower-case hexadecimal digits.
bool matches_hex_id(std::string_view id, std::string_view prefix, std::size_t digits);

}  // namespace tessak
