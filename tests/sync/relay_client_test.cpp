// tessak-label: threaded

#include "sync/relay_client.hpp"

#include <gtest/gtest.h>

#include "sync/relay_probe.hpp"
#include "sync/relay_url.hpp"
#include "sync/test_relay.hpp"

namespace tessak {
namespace {

using testing::TestRelay;

constexpr std::string_view kWorkspace = "ws_0123456789abcdef0123456789abcdef";

std::string refusal(std::string_view url) {
  auto result = normalize_relay_url(url);
  return result ? "accepted " + *result : result.error().text();
}

TEST(RelayUrl, NormalisesAndRefuses) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  https://relay.example/base//  ", "accepted https://relay.example/base"},
      {"http://ab", "accepted http://ab"},
      {"http://a", "relay URL is missing a host"},
      {"https://", "relay URL is missing a host"},
      {"https:///", "relay URL is missing a host"},
      {"HTTPS://relay.example", "relay URL must start with http:// or https://"},
      {"ftp://relay.example", "relay URL must start with http:// or https://"},
      {"relay.example", "relay URL must start with http:// or https://"},
      {"", "relay URL must start with http:// or https://"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(refusal(url), expected) << url;
}

TEST(RelayStatus, MapsStatusesToKinds) {
  const std::pair<long, std::string_view> cases[] = {
      {401, "relay auth required: put object: HTTP 401"}, {403, "relay auth required: put object: HTTP 403"},
      {409, "relay conflict: put object: HTTP 409"},      {500, "relay offline: put object: HTTP 500"},
      {502, "relay offline: put object: HTTP 502"},       {599, "relay offline: put object: HTTP 599"},
      {404, "relay error: put object: HTTP 404"},         {400, "relay error: put object: HTTP 400"},
      {600, "relay error: put object: HTTP 600"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(relay_status_error("put object", status).text(), text);
}

class RelayClientTest : public ::testing::Test {
 protected:
  TestRelay relay_;

  RelayClient client(std::string base_suffix = "", std::string token = "secret-token",
                     std::chrono::milliseconds timeout = kRelayRequestTimeout) {
    auto made = RelayClient::create("  " + relay_.url() + base_suffix + "//  ", std::string(kWorkspace),
                                    SecretText(std::move(token)), timeout);
    EXPECT_TRUE(made) << made.error().text();
    return std::move(*made);
  }
};

TEST_F(RelayClientTest, SixRequestsWithExactPathsHeadersAndBodies) {
  auto relay = client();
  EXPECT_EQ(relay.list_changes(std::nullopt).value(), std::vector<std::string>{});
  ASSERT_TRUE(relay.put_object("sha256:ab", std::string("\0\1blob", 6)));
  ASSERT_TRUE(relay.post_change(R"({"changeId":"chg_1"})"));
  EXPECT_EQ(relay.list_changes(std::nullopt).value(), std::vector<std::string>{"chg_1"});
  EXPECT_EQ(relay.list_changes("chg_1").value(), std::vector<std::string>{});
  EXPECT_EQ(relay.get_change("chg_1").value(), R"({"changeId":"chg_1"})");
  EXPECT_EQ(relay.get_object("sha256:ab").value(), std::string("\0\1blob", 6));
  EXPECT_EQ(relay.put_head("dev_0011223344556677", "{}").value(), false);
  relay_.refuse_heads = true;
  EXPECT_EQ(relay.put_head("dev_0011223344556677", "{}").value(), true);

  const std::string ws = "/v1/workspaces/" + std::string(kWorkspace);
  EXPECT_EQ(relay_.request_lines(),
            (std::vector<std::string>{"GET " + ws + "/changes", "PUT " + ws + "/objects/sha256:ab",
                                      "POST " + ws + "/changes", "GET " + ws + "/changes",
                                      "GET " + ws + "/changes?since=chg_1", "GET " + ws + "/changes/chg_1",
                                      "GET " + ws + "/objects/sha256:ab", "PUT " + ws + "/heads/dev_0011223344556677",
                                      "PUT " + ws + "/heads/dev_0011223344556677"}));
  for (const auto& request : relay_.requests()) {
    EXPECT_EQ(request.authorization, "Bearer secret-token");
    const bool json_upload = request.method == "POST" || request.path.find("/heads/") != std::string::npos;
    EXPECT_EQ(request.has_content_type, json_upload) << request.path << " " << request.content_type;
    if (json_upload) {
      EXPECT_EQ(request.content_type, "application/json");
    }
  }
  EXPECT_EQ(relay_.requests()[1].body, std::string("\0\1blob", 6));
}

TEST_F(RelayClientTest, KeepsThePathAfterTheHost) {
  auto relay = client("/base/relay");
  (void)relay.list_changes(std::nullopt);
  EXPECT_EQ(relay_.requests().at(0).path, "/base/relay/v1/workspaces/" + std::string(kWorkspace) + "/changes");
}

TEST_F(RelayClientTest, StatusesBecomeRelayErrors) {
  auto relay = client();
  relay_.fail("put object", 503);
  EXPECT_EQ(relay.put_object("sha256:ab", "x").error().text(), "relay offline: put object: HTTP 503");
  relay_.fail("post change", 409);
  EXPECT_EQ(relay.post_change("{}").error().text(), "relay conflict: post change: HTTP 409");
  relay_.fail("put head", 500);
  EXPECT_EQ(relay.put_head("dev_0011223344556677", "{}").error().text(), "relay offline: put head: HTTP 500");
  relay_.fail("get change", 404);
  EXPECT_EQ(relay.get_change("chg_x").error().text(), "relay error: get change: HTTP 404");

  auto wrong_token = client("", "other");
  EXPECT_EQ(wrong_token.list_changes(std::nullopt).error().text(), "relay auth required: list changes: HTTP 401");
}

TEST_F(RelayClientTest, ListBodiesThatDoNotDecodeAreOffline) {
  auto relay = client();
  std::string body;
  relay_.set_hook([&](const std::string&, const TestRelay::Request&) { return TestRelay::Reply{200, body}; });
  body = R"({"changes":[],"cursor":"x"})";
  EXPECT_EQ(relay.list_changes(std::nullopt).value(), std::vector<std::string>{});
  for (const std::string bad : {R"({"items":[]})", "not json", R"({"changes":[1]})", "[]", R"({"changes":"a"})"}) {
    body = bad;
    const auto listed = relay.list_changes(std::nullopt);
    ASSERT_FALSE(listed) << bad;
    EXPECT_EQ(listed.error().kind, RelayErrorKind::Offline) << bad;
    EXPECT_TRUE(listed.error().message.starts_with("error decoding response body")) << listed.error().message;
  }
}

// An answer that announces a length beyond its bound is refused before its body is read; one
// within its bound is read whole.
TEST_F(RelayClientTest, AnswersBeyondTheirBoundAreOffline) {
  auto relay = client();
  std::string envelope(kMaxRelayChangeBytes + 1, ' ');
  relay_.set_hook([&](const std::string&, const TestRelay::Request&) { return TestRelay::Reply{200, envelope}; });
  const auto refused = relay.get_change("chg_1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, RelayErrorKind::Offline);
  EXPECT_TRUE(refused.error().message.ends_with("): the body is larger than 1 MiB")) << refused.error().message;
  envelope.pop_back();
  EXPECT_EQ(relay.get_change("chg_1").value().size(), kMaxRelayChangeBytes);
}

TEST_F(RelayClientTest, ProbeRefusesAnOversizedVersionDocument) {
  relay_.set_hook([](const std::string&, const TestRelay::Request&) {
    return TestRelay::Reply{200, "{", std::string(4096, ' '), std::size_t{1} << 20};
  });
  EXPECT_EQ(relay_validate_config(relay_.url()).error().text(),
            "network error: relay did not return a valid version document");
}

TEST_F(RelayClientTest, NoAnswerWithinTheTimeOutIsOffline) {
  auto relay = client("", "secret-token", std::chrono::milliseconds(200));
  relay_.set_hook([](const std::string&, const TestRelay::Request&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return std::optional<TestRelay::Reply>();
  });
  const auto listed = relay.list_changes(std::nullopt);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind, RelayErrorKind::Offline);
}

TEST_F(RelayClientTest, RefusedConnectionIsOffline) {
  auto made = RelayClient::create("http://127.0.0.1:1", std::string(kWorkspace), SecretText("t"));
  ASSERT_TRUE(made);
  const auto listed = made->list_changes(std::nullopt);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind, RelayErrorKind::Offline);
}

TEST(RelayClientCreate, RefusesBadUrlsAndTokensWithLineBreaksWithoutQuotingThem) {
  EXPECT_EQ(RelayClient::create("relay", "ws", SecretText("t")).error().text(),
            "relay error: relay URL must start with http:// or https://");
  for (const std::string& token : std::vector<std::string>{"abc\r\nX-Evil: 1", "abc\n", std::string("a\0b", 3)}) {
    const auto made = RelayClient::create("http://127.0.0.1:9", "ws", SecretText(token));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(), "relay error: relay token must not contain line breaks");
  }
}

TEST(RelayVersionRule, MajorVersionOneOfTheTessakRelay) {
  for (const auto* version : {"1", "1.0", "1.4.2", "01.2", "+1"})
    EXPECT_TRUE(relay_version_compatible("tessak.relay", version)) << version;
  for (const auto* version : {"v1", "-1", "", "2.0", "++1", "1a.0", "4294967297"})
    EXPECT_FALSE(relay_version_compatible("tessak.relay", version)) << version;
  EXPECT_FALSE(relay_version_compatible("Tessak.Relay", "1.0"));
}

TEST_F(RelayClientTest, ProbeReadsTheVersionDocument) {
  const auto check = relay_validate_config(" " + relay_.url() + "/ ");
  ASSERT_TRUE(check) << check.error().text();
  EXPECT_EQ(json::to_compact(json::write(*check)),
            R"({"reachable":true,"compatible":true,"protocol":"tessak.relay","version":"1.3.0"})");
  EXPECT_EQ(relay_.requests().at(0).path, "/v1/version");
  EXPECT_EQ(relay_.requests().at(0).authorization, "");

  relay_.version_body = R"({"protocol":"tessak.relay","version":"2.0.0"})";
  EXPECT_FALSE(relay_validate_config(relay_.url())->compatible);
  relay_.version_body = R"({"protocol":"tessak.relay"})";
  EXPECT_EQ(relay_validate_config(relay_.url()).error().text(),
            "network error: relay did not return a valid version document");
  relay_.fail("version", 404);
  EXPECT_EQ(relay_validate_config(relay_.url()).error().text(),
            "network error: relay returned HTTP 404 for the version probe");
  EXPECT_EQ(relay_validate_config("https://").error().text(), "relay URL is missing a host");
}

}  // namespace
}  // namespace tessak
