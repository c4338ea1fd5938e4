#pragma once

#include <string_view>

namespace tessak {

// Set to "1", the program connects only to loopback addresses: every HTTP request and host
// probe aimed anywhere else fails at once, before a name is resolved or a packet sent. The
// test suites run with it so that nothing they start can reach another machine.
inline constexpr std::string_view kLoopbackOnlyVariable = "TESSAK_LOOPBACK_ONLY";

bool loopback_only();

// 127.0.0.0/8, ::1 (bare or in brackets) or the name "localhost".
bool is_loopback_host(std::string_view host);

// Whether `url` is an http or https address on a loopback host, with no user part.
bool is_loopback_http_url(std::string_view url);

}  // namespace tessak
