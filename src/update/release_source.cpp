/*
 * Builds where the update check reads its release listing: the build's API base, repository and
 * releases page, with the API base replaced by a loopback address from the environment when one is
 * given.
 */
#include "update/release_source.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "platform/network.hpp"

namespace tessak {

std::string ReleaseSource::listing_url() const {
  return fmt::format("{}/repos/{}/releases?per_page=10", api_base, repository);
}

ReleaseSource release_source_from_environment() {
  ReleaseSource source{TESSAK_RELEASE_API_BASE, TESSAK_RELEASE_REPOSITORY, TESSAK_RELEASES_PAGE};
  if (const char* value = std::getenv(std::string(kReleaseApiOverrideVariable).c_str())) {
    std::string_view base(value);
    while (base.ends_with('/')) base.remove_suffix(1);
    // Trailing slashes are stripped first, so listing_url adds exactly one "/"; a base that still
    // holds a query or fragment is ignored.
    if (is_loopback_http_url(base) && base.find_first_of("?#") == std::string_view::npos)
      source.api_base = std::string(base);
  }
  return source;
}

}  // namespace tessak
