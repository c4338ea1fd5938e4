/*
 * Checks which listing addresses count as loopback and how the override variable changes the
 * release source. A URL passes only with an http or https scheme, a host of 127.x.x.x, localhost
 * or [::1], and an optional all-digit port. When the variable holds such an address,
 * release_source_from_environment swaps in only the API base.
 */
#include "update/release_source.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tessak {
namespace {

TEST(ReleaseSource, LoopbackAddresses) {
  // The rejected cases cover user-info tricks (the host is whatever follows "@"), hosts that
  // merely begin with a loopback name, a port with letters or no digits, a missing scheme, another
  // IPv6 address and a hex first octet.
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:8080", true},
      {"https://127.8.9.10", true},
      {"http://localhost:1234/", true},
      {"http://[::1]:99", true},
      {"http://[::1]", true},
      {"http://128.0.0.1", false},
      {"http://10.0.0.1:80", false},
      {"http://localhost.example.com", false},
      {"http://127.0.0.1.example.com", false},
      {"http://evil.example@127.0.0.1", false},
      {"http://127.0.0.1@evil.example", false},
      {"http://127.0.0.1:80x", false},
      {"http://127.0.0.1:", false},
      {"ftp://127.0.0.1", false},
      {"file:///tmp", false},
      {"127.0.0.1:80", false},
      {"http://[::2]", false},
      {"http://0x7f.0.0.1", false},
  };
  for (const auto& [url, loopback] : cases) EXPECT_EQ(is_loopback_http_url(url), loopback) << url;
}

class OverrideVariable : public ::testing::Test {
 protected:
  // The variable is unset after each test so no later release_source_from_environment call sees a
  // leftover override.
  void TearDown() override { unsetenv(std::string(kReleaseApiOverrideVariable).c_str()); }
  void set(const char* value) { setenv(std::string(kReleaseApiOverrideVariable).c_str(), value, 1); }
};

TEST_F(OverrideVariable, LoopbackReplacesTheApiHostOnly) {
  const ReleaseSource built = release_source_from_environment();
  set("http://127.0.0.1:4321/");
  const ReleaseSource source = release_source_from_environment();
  // The trailing slash is dropped, so listing_url joins "/repos/…" onto the base without a doubled
  // slash.
  EXPECT_EQ(source.api_base, "http://127.0.0.1:4321");
  EXPECT_EQ(source.repository, built.repository);
  EXPECT_EQ(source.releases_page, built.releases_page);
  EXPECT_EQ(source.timeout, std::chrono::seconds(10));
  EXPECT_EQ(source.listing_url(), "http://127.0.0.1:4321/repos/" + built.repository + "/releases?per_page=10");
}

TEST_F(OverrideVariable, OtherAddressesAreIgnored) {
  const ReleaseSource built = release_source_from_environment();
  // An empty value and a loopback address with a query both fail the check, so api_base stays as
  // in `built`.
  for (const char* value : {"https://api.example.com", "http://192.168.1.1", "", "http://127.0.0.1/?x"}) {
    set(value);
    EXPECT_EQ(release_source_from_environment().api_base, built.api_base) << value;
  }
}

}  // namespace
}  // namespace tessak
