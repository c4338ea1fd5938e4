/*
 * Recognises loopback hosts and http(s) URLs on them, and reads the switch that limits the program
 * to them. is_loopback_http_url takes the host out of a URL by hand and passes it to
 * is_loopback_host, which parses numeric addresses with inet_pton.
 */
#include "platform/net/loopback.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

namespace tessak {

bool loopback_only() {
  const char* value = std::getenv(std::string(kLoopbackOnlyVariable).c_str());
  // Only the exact value "1" turns the rule on; "true" or "yes" leave it off.
  return value && std::string_view(value) == "1";
}

bool is_loopback_host(std::string_view host) {
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  if (host.find('\0') != std::string_view::npos) return false;
  const std::string text(host);
  if (!bracketed) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
    return std::equal(std::begin(v6.s6_addr), std::end(v6.s6_addr), std::begin(loopback.s6_addr));
  }
  return false;
}

bool is_loopback_http_url(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;

  std::string_view host;
  std::string_view after_host;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    after_host = authority.substr(close + 1);
  } else {
    const auto colon = authority.find(':');
    host = authority.substr(0, colon);
    after_host = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  if (!after_host.empty()) {
    // A port must be a colon followed by at least one digit, so "localhost:" and "localhost:80x"
    // are refused. An unbracketed "::1" leaves an empty host and fails.
    if (after_host.front() != ':' || after_host.size() == 1) return false;
    for (char c : after_host.substr(1)) {
      if (c < '0' || c > '9') return false;
    }
  }
  return is_loopback_host(host);
}

}  // namespace tessak
