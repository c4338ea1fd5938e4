/*
 * Checks which version strings parse_version accepts and how it reads them, then checks how
 * is_newer_version ranks pairs of parsed strings. The first test compares each parse result, an
 * optional ParsedVersion, with the expected one. The second test feeds both sides through
 * parse_version before comparing them.
 */
#include "update/version.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace tessak {
namespace {

// Builds a release: the prerelease flag is false and the prerelease number is zero.
ParsedVersion v(std::uint64_t major, std::uint64_t minor, std::uint64_t patch) {
  return {major, minor, patch, false, 0};
}
// Builds a prerelease of major.minor.patch that carries the given prerelease number.
ParsedVersion pre(std::uint64_t major, std::uint64_t minor, std::uint64_t patch, std::uint64_t number) {
  return {major, minor, patch, true, number};
}

TEST(ParseVersion, Table) {
  // A leading lowercase v may repeat, outer whitespace (including no-break and ideographic spaces)
  // is dropped, missing parts count as zero, parts past the third are ignored and a leading plus
  // sign is allowed. The prerelease number comes from the digits that end the suffix, and is zero
  // when none do. Build metadata, an uppercase V, empty parts and values above the 64-bit maximum
  // are rejected.
  const std::pair<const char*, std::optional<ParsedVersion>> cases[] = {
      {"1.0.0", v(1, 0, 0)},
      {"v1.0.1", v(1, 0, 1)},
      {"vv2.3.4", v(2, 3, 4)},
      {"  v 1.2.3 \n", v(1, 2, 3)},
      {"\u00a0v1.2\u3000", v(1, 2, 0)},
      {"v1.0", v(1, 0, 0)},
      {"v2", v(2, 0, 0)},
      {"1.2.3.4", v(1, 2, 3)},
      {"+1.+2.+3", v(1, 2, 3)},
      {"18446744073709551615.0.0", v(18446744073709551615u, 0, 0)},
      {"1.0.0-rc.1", pre(1, 0, 0, 1)},
      {"1.0.0-rc.2", pre(1, 0, 0, 2)},
      {"1.1.0-beta", pre(1, 1, 0, 0)},
      {"1.0.0-beta-3", pre(1, 0, 0, 3)},
      {"1.0.0-7", pre(1, 0, 0, 7)},
      {"1.0.0-", pre(1, 0, 0, 0)},
      {"1.0.0-rc.x", pre(1, 0, 0, 0)},
      {"1-rc.1.x", pre(1, 0, 0, 0)},
      {"1.0.0+build.5", std::nullopt},
      {"release-2024", std::nullopt},
      {"V1.0.0", std::nullopt},
      {"", std::nullopt},
      {"v", std::nullopt},
      {"1.", std::nullopt},
      {"1..2", std::nullopt},
      {".1", std::nullopt},
      {"+", std::nullopt},
      {"-1.0.0", std::nullopt},
      {"1.-0.0", std::nullopt},
      {"1.0.x", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"1.0.0 ", v(1, 0, 0)},
      {"1 .0", std::nullopt},
  };
  // The input is quoted in the failure message so that whitespace cases stay visible.
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_version(text), expected) << '"' << text << '"';
}

TEST(ParseVersion, NewerThan) {
  struct Case {
    const char* latest;
    const char* current;
    bool newer;
  };
  // An unparsable side is never newer. Equal versions are not newer, so "v1.0" against "1.0.0" is
  // false. A release outranks its own prereleases. Prereleases of one triple compare only by
  // number, so rc.1 is not newer than beta.1.
  const Case cases[] = {
      {"v1.0.1", "1.0.0", true},
      {"1.0.0", "1.0.0", false},
      {"v1.0", "1.0.0", false},
      {"v2", "1.0.0", true},
      {"0.9.9", "1.0.0", false},
      {"1.1.0", "1.0.9", true},
      {"1.0.0-rc.1", "1.0.0", false},
      {"1.1.0-beta", "1.0.0", true},
      {"1.0.0", "1.0.0-rc.1", true},
      {"1.0.0-rc.2", "1.0.0-rc.1", true},
      {"1.0.0-rc.1", "1.0.0-rc.2", false},
      {"1.0.0-rc.1", "1.0.0-beta.1", false},
      {"1.0.0+build.5", "1.0.0", false},
      {"release-2024", "1.0.0", false},
      {"", "1.0.0", false},
      {"2.0.0", "garbage", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_newer_version(parse_version(c.latest), parse_version(c.current)), c.newer)
        << c.latest << " vs " << c.current;
}

}  // namespace
}  // namespace tessak
