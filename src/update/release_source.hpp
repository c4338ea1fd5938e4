#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/network.hpp"

namespace tessak {

// Where the update check reads the release listing: the releases of the project whose address
// is the build setting TESSAK_PROJECT_URL (CMake), through the API host below (define the
// macro, for example through CMAKE_CXX_FLAGS, to use another).
#ifndef TESSAK_RELEASE_API_BASE
#define TESSAK_RELEASE_API_BASE "https://api.github.com"
#endif

// Names a loopback test server to use instead of the build's API host; any other address in
// it is ignored, so the variable cannot send the check to a third party.
inline constexpr std::string_view kReleaseApiOverrideVariable = "TESSAK_RELEASE_API_URL";

struct ReleaseSource {
  std::string api_base;      // scheme, host and port, no trailing "/"
  std::string repository;    // "{owner}/{repository}"
  std::string releases_page; // the web page that lists the releases
  std::chrono::milliseconds timeout{10'000};
  // A PEM file of the authorities to trust in place of the system's; empty for the system's.
  std::string certificate_authorities;

  std::string listing_url() const;
};

// The build's source, with the API base replaced by the override variable when that holds a
// loopback http(s) address.
ReleaseSource release_source_from_environment();

}  // namespace tessak
