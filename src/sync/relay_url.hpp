#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace tessak {

// The relay URL as typed, without surrounding white space and trailing slashes. Refused with
// "relay URL must start with http:// or https://" or "relay URL is missing a host"; the host,
// port and path are otherwise taken as they stand.
Result<std::string> normalize_relay_url(std::string_view text);

}  // namespace tessak
