#include "update/release_source.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <fmt/format.h>

namespace tessak {

std::string ReleaseSource::listing_url() const {
  return fmt::format("{}/repos/{}/releases?per_page=10", api_base, repository);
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
    host = authority.substr(1, close - 1);
    after_host = authority.substr(close + 1);
  } else {
    const auto colon = authority.find(':');
    host = authority.substr(0, colon);
    after_host = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  if (!after_host.empty()) {
    if (after_host.front() != ':' || after_host.size() == 1) return false;
    for (char c : after_host.substr(1)) {
      if (c < '0' || c > '9') return false;
    }
  }

  if (host == "localhost") return true;
  const std::string host_text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, host_text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host_text.c_str(), &v6) == 1) {
    static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
    return std::equal(std::begin(v6.s6_addr), std::end(v6.s6_addr), std::begin(loopback.s6_addr));
  }
  return false;
}

ReleaseSource release_source_from_environment() {
  ReleaseSource source{TESSAK_RELEASE_API_BASE, TESSAK_RELEASE_REPOSITORY, TESSAK_RELEASES_PAGE};
  if (const char* value = std::getenv(std::string(kReleaseApiOverrideVariable).c_str())) {
    std::string_view base(value);
    while (base.ends_with('/')) base.remove_suffix(1);
    if (is_loopback_http_url(base) && base.find_first_of("?#") == std::string_view::npos)
      source.api_base = std::string(base);
  }
  return source;
}

}  // namespace tessak
