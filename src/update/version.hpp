#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessak {

struct ParsedVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  bool has_prerelease = false;
  std::uint64_t prerelease = 0;

  bool operator==(const ParsedVersion&) const = default;
};

// Reads a release tag such as "v1.2.3" or "1.1.0-rc.2"; nothing when it is not a version.
std::optional<ParsedVersion> parse_version(std::string_view text);

// Whether `latest` is a newer release than `current`; false when either is unparsable.
bool is_newer_version(const std::optional<ParsedVersion>& latest,
                      const std::optional<ParsedVersion>& current);

}  // namespace tessak
