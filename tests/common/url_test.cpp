/*
 * Checks parse_url and to_string against browser-style normalisation. Each accepted text must
 * parse and write back in its expected form. Each refused text must give an empty result.
 */
#include "common/url.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

TEST(Url, ReadsAndWritesTheWayBrowsersDo) {
  struct Case {
    const char* text;
    const char* written;
  };
  // Each pair traces one rule. Host and scheme are lower-cased for http and https but kept for
  // custom+scheme, port 80 is dropped for http, the IPv6 address is compressed, dot segments are
  // resolved, a space becomes %20, backslashes read as slashes and a tab is removed.
  const Case cases[] = {
      {"HTTPS://API.Example.COM", "https://api.example.com/"},
      {"http://example.com:80/a", "http://example.com/a"},
      {"https://example.com:8443/a?b#c", "https://example.com:8443/a?b#c"},
      {"http://u:p@example.com/x", "http://u:p@example.com/x"},
      {"http://[0:0::1]:9/", "http://[::1]:9/"},
      {"http://example.com/a/./b/../c", "http://example.com/a/c"},
      {"http://example.com/a b", "http://example.com/a%20b"},
      {"http:\\\\example.com\\v1", "http://example.com/v1"},
      {"http://exa\tmple.com/v1", "http://example.com/v1"},
      {"custom+scheme://Host/p", "custom+scheme://Host/p"},
      {"mailto:someone", "mailto:someone"},
  };
  for (const auto& c : cases) {
    const auto url = parse_url(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->to_string(), c.written) << c.text;
  }
}

TEST(Url, RefusesWhatIsNotAnAbsoluteUrl) {
  for (const char* text : {"", "example.com/v1", "/v1", "1http://x/", "http://", "http://exa mple.com/",
                           "http://example.com:65536/", "http://example.com:-1/", "http://[::g]/", "http://a@/"}) {
    EXPECT_FALSE(parse_url(text)) << text;
  }
}

}  // namespace
}  // namespace tessak
