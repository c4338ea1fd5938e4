#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessak {

// An absolute URL as the page and users type it, read the way browsers read one: the scheme
// and host lower-cased, the scheme's default port dropped, "." and ".." path segments
// resolved, characters that may not stand in a URL percent-encoded.
struct Url {
  std::string scheme;
  std::string userinfo;             // "user:password" before the "@", empty when none
  std::optional<std::string> host;  // IPv6 in brackets; none for "mailto:x" or "foo:/x"
  std::optional<std::uint16_t> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  std::string to_string() const;
};

// None for text that is not an absolute URL (no scheme, an empty or malformed host, a port
// that is not a number up to 65535).
std::optional<Url> parse_url(std::string_view text);

}  // namespace tessak
