#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/json/record.hpp"

namespace tessak {

// What the version probe found at a relay URL.
struct RelayCheck {
  bool reachable = true;
  bool compatible = false;
  std::string protocol;
  std::string version;
};

// True for protocol "tessak.relay" with major version 1 ("1", "1.4.2", "01.2", "+1").
bool relay_version_compatible(std::string_view protocol, std::string_view version);

// GET {url}/v1/version without credentials, bounded by 5 seconds. Every failure to reach the
// relay or to read its answer is the error; a reachable relay always answers a check.
Result<RelayCheck> relay_validate_config(std::string_view url);

}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<RelayCheck> {
  static constexpr auto record = describe_record<RelayCheck>(
      "RelayCheck", required("reachable", &RelayCheck::reachable), required("compatible", &RelayCheck::compatible),
      required("protocol", &RelayCheck::protocol), required("version", &RelayCheck::version));
};
}  // namespace tessak::json
