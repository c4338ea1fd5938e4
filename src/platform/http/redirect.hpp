#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace tessak {

// How many redirects a client that follows them takes before it gives up.
inline constexpr int kMaxHttpsRedirects = 5;

// Where a reply sends a client that follows redirects only while they stay on https: none
// when `status` is not a redirect (301, 302, 303, 307, 308) or has no location; the absolute
// address of the next hop, `location` read against `url`; or a Network error when the hop
// would leave https, or when `followed` redirects were taken already and this one would
// exceed kMaxHttpsRedirects.
Result<std::optional<std::string>> https_redirect_target(std::string_view url, long status,
                                                         std::optional<std::string_view> location, int followed);

}  // namespace tessak
