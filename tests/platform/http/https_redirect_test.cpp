/*
 * Tests the https-only redirect rule at two levels. First, https_redirect_target is checked as a
 * pure function of the starting URL, status, Location and hops already taken. Then HttpClient is
 * driven against a loopback https server whose /hop/N handlers chain redirects, next to a plain
 * http server. The fixture counts requests on both servers, so each test can tell how many
 * requests were really made. Each client trusts the certificate file the https server made, and
 * SetUp registers every handler before either server starts.
 */
#include "platform/http/redirect.hpp"

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "platform/http/http_client.hpp"
#include "support/https_loopback_server.hpp"
#include "support/loopback_server.hpp"
#include "support/scoped_env.hpp"

namespace tessak {
namespace {

// A successful result holding nullopt means the response is final, not an error. Relative
// locations resolve against from: '/moved/releases' replaces the whole path, 'next?page=2'
// replaces only the last segment 'releases', and '//cdn.example/z' keeps https. An uppercase
// scheme comes back lowercased. With followed 4 one more hop is still allowed.
TEST(HttpsRedirectTarget, Table) {
  const std::string from = "https://api.example/repos/a/releases?per_page=10";
  struct Case {
    long status;
    std::optional<std::string_view> location;
    int followed;
    std::optional<std::string> target;  // none: no hop
  };
  const Case cases[] = {
      {301, "https://other.example/x", 0, "https://other.example/x"},
      {302, "/moved/releases", 4, "https://api.example/moved/releases"},
      {303, "next?page=2", 0, "https://api.example/repos/a/next?page=2"},
      {307, "HTTPS://other.example:8443/y", 0, "https://other.example:8443/y"},
      {308, "//cdn.example/z", 0, "https://cdn.example/z"},
      {200, "https://other.example/x", 0, std::nullopt},
      {304, "https://other.example/x", 0, std::nullopt},
      {302, std::nullopt, 0, std::nullopt},
      {302, "", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + std::string(c.location.value_or("(none)")));
    const auto target = https_redirect_target(from, c.status, c.location, c.followed);
    // Asserting success first makes an unexpected refusal print its error text instead of a
    // confusing optional mismatch.
    ASSERT_TRUE(target) << target.error().text();
    EXPECT_EQ(*target, c.target);
  }
}

// Refusals come back as errors of kind Network, not as nullopt. Every non-https target scheme is
// refused, and so is a relative location read against an http base, since it inherits http.
TEST(HttpsRedirectTarget, RefusesPlainHttpAndTheSixthHop) {
  const std::string from = "https://api.example/releases";
  for (const char* location : {"http://api.example/releases", "ftp://api.example/", "file:///etc/passwd"}) {
    const auto target = https_redirect_target(from, 302, location, 0);
    ASSERT_FALSE(target) << location;
    EXPECT_EQ(target.error().kind(), ErrorKind::Network);
    EXPECT_NE(target.error().message().find("only https is followed"), std::string::npos) << target.error().text();
  }
  // Read against an http address, a relative location stays on http.
  EXPECT_FALSE(https_redirect_target("http://127.0.0.1:9/a", 302, "/b", 0));
  // Passing kMaxHttpsRedirects as the hops already followed makes this the sixth hop, which is
  // refused with the full message naming the starting URL.
  const auto sixth = https_redirect_target(from, 302, "/again", kMaxHttpsRedirects);
  ASSERT_FALSE(sixth);
  EXPECT_EQ(sixth.error().text(),
            "network error: error sending request for url (https://api.example/releases): too many redirects (more than 5)");
}

// A chain of redirects on a loopback https server: /hop/N answers a redirect to /hop/N-1,
// /hop/0 the content.
class HttpsRedirects : public ::testing::Test {
 protected:
  // An https server that could not be set up fails the test here, before any handler is
  // registered.
  void SetUp() override {
    ASSERT_TRUE(https_.ready()) << "no self-signed certificate could be made (is openssl installed?)";
    https_.https().Get(R"(/hop/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
      ++hits_;
      // hits_ counts every /hop request, the final /hop/0 included.
      const int left = std::stoi(request.matches[1]);
      if (left == 0) {
        response.set_content("arrived", "text/plain");
      } else {
        // Odd N answers 301 and even N 307, so /hop/5 goes 301, 307, 301, 307, 301 and a chain
        // tests both kinds.
        response.set_redirect("/hop/" + std::to_string(left - 1), left % 2 ? 301 : 307);
      }
    });
    https_.https().Get("/to-plain", [this](const httplib::Request&, httplib::Response& response) {
      // Points at the plain server; plain_hits_ shows whether the client ever went there.
      response.set_redirect(plain_.url() + "/target");
    });
    https_.https().Get("/to-elsewhere", [](const httplib::Request&, httplib::Response& response) {
      // A target that is neither loopback nor reachable, used only to test the loopback-only
      // refusal on a redirect.
      response.set_redirect("https://192.0.2.1/target");
    });
    plain_.http.Get("/target", [this](const httplib::Request&, httplib::Response& response) {
      ++plain_hits_;
      response.set_content("plain", "text/plain");
    });
    ASSERT_TRUE(https_.start());
    ASSERT_TRUE(plain_.start());
  }
  void TearDown() override {
    https_.stop();
    plain_.stop();
  }

  // value() aborts the test if the client cannot be made.
  HttpClient client(HttpRedirects redirects) {
    return HttpClient::create({.timeout = std::chrono::seconds(10),
                               .redirects = redirects,
                               .certificate_authorities = https_.certificate_file()})
        .value();
  }

  testing::HttpsLoopbackServer https_;
  testing::LoopbackServer plain_;
  // Atomic because the handlers run on the servers' threads while the test body reads the counts.
  std::atomic<int> hits_{0};
  std::atomic<int> plain_hits_{0};
};

// /hop/5 takes five redirects, six requests in all.
TEST_F(HttpsRedirects, FollowsUpToFiveHopsThatStayOnHttps) {
  auto http = client(HttpRedirects::FollowHttps);
  const auto response = http.send({.url = https_.url() + "/hop/5"});
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "arrived");
  EXPECT_EQ(hits_.load(), 6);

  hits_ = 0;
  // /hop/6 needs six redirects: the client requests /hop/6 down to /hop/1, then refuses that last
  // redirect, so /hop/0 is never asked for.
  const auto sixth = http.send({.url = https_.url() + "/hop/6"});
  ASSERT_FALSE(sixth);
  EXPECT_NE(sixth.error().message().find("too many redirects"), std::string::npos) << sixth.error().text();
  EXPECT_EQ(hits_.load(), 6);  // the sixth redirect is not taken
}

// Only the final response's body reaches the callback, not the bodies of the redirect responses;
// returning true keeps the stream going.
TEST_F(HttpsRedirects, StreamedBodiesArriveFromTheLastHop) {
  auto http = client(HttpRedirects::FollowHttps);
  std::string received;
  const auto response = http.send_streaming({.url = https_.url() + "/hop/2"}, [&](std::string_view piece) {
    received.append(piece);
    return true;
  });
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(received, "arrived");
}

TEST_F(HttpsRedirects, AHopToPlainHttpOrOffTheLoopbackIsRefused) {
  auto http = client(HttpRedirects::FollowHttps);
  const auto plain = http.send({.url = https_.url() + "/to-plain"});
  ASSERT_FALSE(plain);
  EXPECT_NE(plain.error().message().find("only https is followed"), std::string::npos) << plain.error().text();
  // A count of 0 shows the refusal comes before any request to the http target.
  EXPECT_EQ(plain_hits_.load(), 0);

  testing::ScopedEnv env;
  // Set only for the second request, so the first hop to plain http is refused by the scheme rule
  // alone.
  env.set("TESSAK_LOOPBACK_ONLY", "1");
  const auto elsewhere = http.send({.url = https_.url() + "/to-elsewhere"});
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error().text(), "network error: error sending request for url (https://192.0.2.1/target): only "
                                      "loopback addresses may be reached (TESSAK_LOOPBACK_ONLY=1)");
}

// With Refuse the first 301 is returned as the response itself, after a single request.
TEST_F(HttpsRedirects, OtherClientsAnswerTheRedirect) {
  auto http = client(HttpRedirects::Refuse);
  const auto response = http.send({.url = https_.url() + "/hop/1"});
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 301);
  EXPECT_EQ(hits_.load(), 1);
}

}  // namespace
}  // namespace tessak
