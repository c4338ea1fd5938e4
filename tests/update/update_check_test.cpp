/*
 * Drives check_for_update against a local HTTP server whose status, body, Location header and
 * delay each test sets, and an HTTPS server for the redirect case. Most tests compare the whole
 * UpdateInfo, whose fields run current version, latest tag, update available, page URL and an
 * optional check error. fallback builds the "no update" record with the configured releases page.
 * Failed checks keep that record, and the only difference is a reason in the last field.
 */
#include "update/update_check.hpp"

#include <gtest/gtest.h>
#include "support/https_loopback_server.hpp"
#include "support/loopback_server.hpp"

#include <chrono>
#include <mutex>
#include <thread>

namespace tessak {
namespace {

using namespace std::chrono_literals;

constexpr const char* kReleasesPage = "https://releases.example/tessak";

// A release listing on 127.0.0.1 that answers whatever the test sets.
class ReleaseListing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler runs on a server thread; it holds mutex_ while reading what answer() set, and
    // keeps the request and a count for the tests that inspect them.
    server_.http.Get("/repos/owner/repo/releases", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      last_request_ = request;
      ++requests_;
      if (delay_ > 0ms) std::this_thread::sleep_for(delay_);
      response.status = status_;
      if (!location_.empty()) response.set_header("Location", location_);
      response.set_content(body_, "application/json");
    });
    ASSERT_TRUE(server_.start());
  }

  // Handlers reach members declared after the server: stop it before they go.
  void TearDown() override { server_.stop(); }

  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }

  // The repository "owner/repo" matches the path the handler serves, so every check reaches it.
  ReleaseSource source(std::chrono::milliseconds timeout = 5s) const {
    return {server_.url(), "owner/repo", kReleasesPage, timeout};
  }

  UpdateInfo check(std::string body, int status = 200) {
    answer(status, std::move(body));
    return check_for_update(source());
  }

  // "No update", with the reason when the check could not be made.
  static UpdateInfo fallback(std::optional<std::string> reason = std::nullopt) {
    // "1.0.0" is the current version every expectation here compares tags against.
    return {"1.0.0", std::nullopt, false, kReleasesPage, std::move(reason)};
  }

  testing::LoopbackServer server_;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_ = "[]";
  std::string location_;
  std::chrono::milliseconds delay_{0};
  httplib::Request last_request_;
  int requests_ = 0;
};

// v1.0.1 is newer than 1.0.0, and latest_version reports the tag exactly as listed, "v" included.
TEST_F(ReleaseListing, NewerTagKeepsItsLeadingV) {
  const auto info = check(R"([{"tag_name":"v1.0.1","html_url":"https://x/v1.0.1","draft":false}])");
  EXPECT_EQ(info, (UpdateInfo{"1.0.0", "v1.0.1", true, "https://x/v1.0.1"}));
}

// The tag is reported even when it is not newer. v1.0 equals 1.0.0, 1.0.0-rc.1 is a pre-release of
// the same version, 1.1.0-beta is newer because 1.1.0 > 1.0.0, build metadata "+build.5" is
// ignored, and "release-2024" is not treated as newer.
TEST_F(ReleaseListing, TagsDecideByTheirVersion) {
  const std::pair<const char*, bool> cases[] = {
      {"1.0.0", false},         {"v1.0", false},           {"v2", true},
      {"1.0.0-rc.1", false},    {"1.1.0-beta", true},      {"1.0.0+build.5", false},
      {"release-2024", false},  {"0.9.0", false},          {"v1.0.0", false},
  };
  for (const auto& [tag, available] : cases) {
    const auto info = check(std::string(R"([{"tag_name":")") + tag + R"(","html_url":"https://x"}])");
    EXPECT_EQ(info, (UpdateInfo{"1.0.0", tag, available, "https://x"})) << tag;
  }
}

TEST_F(ReleaseListing, DraftsAreSkipped) {
  const auto info = check(R"([
    {"tag_name":"v9.0.0","html_url":"https://x/draft","draft":true},
    {"tag_name":"v1.0.1","html_url":"https://x/published","draft":false}])");
  EXPECT_EQ(info, (UpdateInfo{"1.0.0", "v1.0.1", true, "https://x/published"}));
}

// None of null, false, the string "true" or 1 marks a draft, so the first element, v2.0.0, is
// picked over the v3.0.0 behind it.
TEST_F(ReleaseListing, OnlyTheBooleanTrueMarksADraft) {
  for (const char* draft : {"null", "false", "\"true\"", "1"}) {
    const auto info = check(std::string(R"([{"tag_name":"v2.0.0","html_url":"https://x","draft":)") + draft +
                            "}, {\"tag_name\":\"v3.0.0\"}]");
    EXPECT_EQ(info.latest_version, "v2.0.0") << draft;
  }
}

// 42 is taken as the first published release; it has no tag, so the result is "no update" with no
// reason, and the v2.0.0 after it is never looked at.
TEST_F(ReleaseListing, ElementThatIsNotAnObjectCountsAsPublished) {
  const auto info = check(R"([42, {"tag_name":"v2.0.0","html_url":"https://x"}])");
  EXPECT_EQ(info, fallback());
}

// An empty list, or one holding only drafts, is still an answer, so the fallback carries no
// reason.
TEST_F(ReleaseListing, NoPublishedReleaseGivesTheFallback) {
  EXPECT_EQ(check("[]"), fallback());
  EXPECT_EQ(check(R"([{"tag_name":"v2.0.0","draft":true}])"), fallback());
}

// An answer that is no listing is no news of the latest version: the answer says so.
TEST_F(ReleaseListing, ErrorStatusesGiveTheFallbackWithTheirReason) {
  // The status code is written into the reason text.
  for (int status : {403, 404, 500}) {
    EXPECT_EQ(check(R"([{"tag_name":"v2.0.0","html_url":"https://x"}])", status),
              fallback("the update service answered with status " + std::to_string(status)))
        << status;
  }
  // A success without a body is no listing either.
  EXPECT_EQ(check("", 204), fallback("the update service's answer is not a list of releases"));
}

// A 302 to plain http is refused by the client, and requests_ staying at 1 shows no second request
// reached the server.
TEST_F(ReleaseListing, RedirectToPlainHttpIsNotFollowed) {
  location_ = "http://127.0.0.1:1/elsewhere";
  auto info = check(R"([{"tag_name":"v2.0.0","html_url":"https://x"}])", 302);
  // The client refuses the hop itself: the reason is its own.
  EXPECT_TRUE(info.check_error.value_or("").starts_with("the update service could not be reached: "))
      << info.check_error.value_or("(no reason)");
  info.check_error.reset();
  EXPECT_EQ(info, fallback());
  EXPECT_EQ(requests_, 1);
}

TEST_F(ReleaseListing, BodiesThatAreNotAListGiveTheFallbackWithTheirReason) {
  // Each body is either not JSON, cut off, or JSON that is not an array.
  for (const char* body : {"not json", R"({"tag_name":"v2.0.0"})", "null", "[", "\"v2\"", "<html>rate limited</html>"})
    EXPECT_EQ(check(body), fallback("the update service's answer is not a list of releases")) << body;
}

// A missing, empty or non-string html_url falls back to the releases page. An empty or non-string
// tag_name gives a null version and no update, though a good html_url is still used.
TEST_F(ReleaseListing, MissingOrMistypedFieldsGiveNullOrTheReleasesPage) {
  EXPECT_EQ(check(R"([{"tag_name":"v1.0.1"}])"), (UpdateInfo{"1.0.0", "v1.0.1", true, kReleasesPage}));
  EXPECT_EQ(check(R"([{"tag_name":"v1.0.1","html_url":""}])"), (UpdateInfo{"1.0.0", "v1.0.1", true, kReleasesPage}));
  EXPECT_EQ(check(R"([{"tag_name":"v1.0.1","html_url":7}])"), (UpdateInfo{"1.0.0", "v1.0.1", true, kReleasesPage}));
  EXPECT_EQ(check(R"([{"tag_name":"","html_url":"https://x"}])"), (UpdateInfo{"1.0.0", std::nullopt, false, "https://x"}));
  EXPECT_EQ(check(R"([{"tag_name":2,"html_url":"https://x"}])"), (UpdateInfo{"1.0.0", std::nullopt, false, "https://x"}));
}

// The page is opened for the user, so only a web address may replace the releases page.
TEST_F(ReleaseListing, OnlyWebAddressesReplaceTheReleasesPage) {
  for (const char* url : {"https://example.org/r/1", "HTTP://example.org/r/1"}) {
    EXPECT_EQ(check(R"([{"tag_name":"v1.0.1","html_url":")" + std::string(url) + R"("}])"),
              (UpdateInfo{"1.0.0", "v1.0.1", true, url}));
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "x-open://a", "https://", "example.org/r"}) {
    EXPECT_EQ(check(R"([{"tag_name":"v1.0.1","html_url":")" + std::string(url) + R"("}])"),
              (UpdateInfo{"1.0.0", "v1.0.1", true, kReleasesPage}))
        << url;
  }
}

TEST_F(ReleaseListing, AListingBeyondOneMebibyteGivesTheFallback) {
  const std::string release = R"({"tag_name":"v9.0.0","html_url":"https://example.org/r"})";
  // Two brackets plus the release plus padding make exactly `size` bytes. 1048576 bytes (1 << 20)
  // is still read, and 1048577 is refused with its own reason.
  auto listing_of_size = [&](std::size_t size) {
    const std::string padding(size - release.size() - 2, ' ');
    return "[" + release + padding + "]";
  };
  EXPECT_EQ(check(listing_of_size(1 << 20)), (UpdateInfo{"1.0.0", "v9.0.0", true, "https://example.org/r"}));
  EXPECT_EQ(check(listing_of_size((1 << 20) + 1)),
            fallback("the update service's answer is too large to be a release listing"));
}

TEST_F(ReleaseListing, SendsTheListingRequest) {
  check("[]");
  // last_request_ was written on the server thread, so it is read under the same lock.
  std::lock_guard lock(mutex_);
  EXPECT_EQ(last_request_.method, "GET");
  EXPECT_EQ(last_request_.get_param_value("per_page"), "10");
  EXPECT_EQ(last_request_.get_header_value("User-Agent"), "Tessak");
  EXPECT_EQ(last_request_.get_header_value("Accept"), "application/vnd.github+json");
}

// The server sleeps 1500 ms against a 200 ms timeout. Returning in under 1400 ms shows the check
// gave up at its timeout instead of waiting for the answer.
TEST_F(ReleaseListing, SlowServiceTimesOut) {
  delay_ = 1500ms;
  answer(200, R"([{"tag_name":"v2.0.0","html_url":"https://x"}])");
  const auto started = std::chrono::steady_clock::now();
  auto info = check_for_update(source(200ms));
  // rfind(prefix, 0) == 0 is a prefix test, the same as starts_with above.
  EXPECT_EQ(info.check_error.value_or("").rfind("the update service could not be reached: ", 0), 0u)
      << info.check_error.value_or("(no reason)");
  info.check_error.reset();
  EXPECT_EQ(info, fallback());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1400ms);
}

// The listing moved: the check follows redirects while they stay on https.
TEST(UpdateCheck, AMovedListingStillAnswers) {
  // The HTTPS server answers with a self-signed certificate, which the client accepts only because
  // certificate_authorities below points at that file.
  testing::HttpsLoopbackServer https;
  ASSERT_TRUE(https.ready()) << "no self-signed certificate could be made (is openssl installed?)";
  https.https().Get("/repos/owner/repo/releases", [](const httplib::Request&, httplib::Response& response) {
    // The 301 stays on the same https server, so the client follows it and reads the listing at
    // the renamed path.
    response.set_redirect("/repos/owner/renamed/releases?per_page=10", 301);
  });
  https.https().Get("/repos/owner/renamed/releases", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"([{"tag_name":"v1.2.0","html_url":"https://x"}])", "application/json");
  });
  ASSERT_TRUE(https.start());
  ReleaseSource source{https.url(), "owner/repo", kReleasesPage, 10s};
  source.certificate_authorities = https.certificate_file();
  const UpdateInfo info = check_for_update(source);
  EXPECT_EQ(info, (UpdateInfo{"1.0.0", "v1.2.0", true, "https://x"}));
}

TEST(UpdateCheck, UnreachableServiceGivesTheFallback) {
  // Port 1 on loopback has no listener here.
  const ReleaseSource source{"http://127.0.0.1:1", "owner/repo", kReleasesPage, 2s};
  auto info = check_for_update(source);
  ASSERT_TRUE(info.check_error.has_value());
  // A refused connection adds "network error: " after the common prefix.
  EXPECT_TRUE(info.check_error->starts_with("the update service could not be reached: network error: ")) << *info.check_error;
  info.check_error.reset();
  EXPECT_EQ(info, (UpdateInfo{"1.0.0", std::nullopt, false, kReleasesPage}));
}

TEST(UpdateCheck, JsonKeepsItsKeyOrder) {
  // The keys come out in the fixed order currentVersion, latestVersion, updateAvailable, url, and
  // a missing version is written as null.
  EXPECT_EQ(json::write(UpdateInfo{"1.0.0", "v1.0.1", true, "https://x"}).dump(),
            R"({"currentVersion":"1.0.0","latestVersion":"v1.0.1","updateAvailable":true,"url":"https://x"})");
  EXPECT_EQ(json::write(UpdateInfo{"1.0.0", std::nullopt, false, "https://y"}).dump(),
            R"({"currentVersion":"1.0.0","latestVersion":null,"updateAvailable":false,"url":"https://y"})");
  // The reason is one more field, last, and only on an answer whose check could not be made.
  EXPECT_EQ(json::write(UpdateInfo{"1.0.0", std::nullopt, false, "https://y", "no route"}).dump(),
            R"({"currentVersion":"1.0.0","latestVersion":null,"updateAvailable":false,"url":"https://y","checkError":"no route"})");
}

}  // namespace
}  // namespace tessak
