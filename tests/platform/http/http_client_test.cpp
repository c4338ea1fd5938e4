#include "platform/http/http_client.hpp"

#include <gtest/gtest.h>
#include "support/loopback_server.hpp"

#include <string>
#include <thread>

namespace tessak {
namespace {

class LoopbackServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.http.Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/target");
    });
    server_.http.Get("/target", [this](const httplib::Request&, httplib::Response& response) {
      ++target_hits_;
      response.set_content("target", "text/plain");
    });
    server_.http.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_header("X-Seen-Token", request.get_header_value("Authorization"));
      response.set_content(request.body, "application/json");
    });
    server_.http.Get("/chunks", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 3 * 4096) {
          sink.done();
          return true;
        }
        const std::string piece(4096, static_cast<char>('a' + offset / 4096));
        sink.write(piece.data(), piece.size());
        return true;
      });
    });
    server_.http.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content(R"({"error":"no"})", "application/json");
    });
    ASSERT_TRUE(server_.start());
  }

  // Handlers reach members declared after the server: stop it before they go.
  void TearDown() override { server_.stop(); }

  std::string url(const char* path) const { return server_.url() + path; }

  HttpClient client() { return HttpClient::create({.timeout = std::chrono::seconds(5)}).value(); }

  testing::LoopbackServer server_;
  std::atomic<int> target_hits_{0};
};

TEST_F(LoopbackServer, SendsBodyAndHeadersAndReadsTheReply) {
  auto http = client();
  const auto response = http.send({.method = "POST",
                                   .url = url("/echo"),
                                   .headers = {{"Authorization", "Bearer abc"}, {"Content-Type", "application/json"}},
                                   .body = R"({"a":1})"});
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"a":1})");
  EXPECT_EQ(response->header("x-seen-token"), "Bearer abc");
  EXPECT_EQ(response->header("Content-Type"), "application/json");
}

TEST_F(LoopbackServer, RedirectsAreAnsweredNotFollowed) {
  auto http = client();
  const auto response = http.send({.url = url("/redirect")});
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(response->header("location"), "/target");
  EXPECT_EQ(target_hits_.load(), 0);
}

TEST_F(LoopbackServer, HeaderValuesWithLineBreaksAreRefused) {
  auto http = client();
  for (const char* value : {"a\r\nX-Injected: 1", "a\nb", "a\rb"}) {
    const auto response = http.send({.url = url("/target"), .headers = {{"X-Test", value}}});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind(), ErrorKind::Network);
  }
  const auto bad_name = http.send({.url = url("/target"), .headers = {{"Bad Name", "x"}}});
  EXPECT_FALSE(bad_name);
  EXPECT_EQ(target_hits_.load(), 0);
}

TEST_F(LoopbackServer, OnlyHttpAndHttpsAreSpoken) {
  auto http = client();
  for (const char* address : {"file:///etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/"}) {
    const auto response = http.send({.url = address});
    ASSERT_FALSE(response) << address;
    EXPECT_EQ(response.error().kind(), ErrorKind::Network);
  }
}

TEST_F(LoopbackServer, StreamsTheBodyPieceByPiece) {
  auto http = client();
  std::string received;
  int pieces = 0;
  const auto response = http.send_streaming({.url = url("/chunks")}, [&](std::string_view chunk) {
    received.append(chunk);
    ++pieces;
    return true;
  });
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 200);
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(received, std::string(4096, 'a') + std::string(4096, 'b') + std::string(4096, 'c'));
  EXPECT_GE(pieces, 1);
}

TEST_F(LoopbackServer, StreamedPiecesComeWithTheReplyStatus) {
  auto http = client();
  for (const auto& [path, status] : {std::pair{"/chunks", 200L}, std::pair{"/missing", 404L}}) {
    std::vector<long> seen;
    const auto response = http.send_streaming({.url = url(path)}, [&](long s, std::string_view) {
      seen.push_back(s);
      return true;
    });
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->status, status);
    ASSERT_FALSE(seen.empty()) << path;
    EXPECT_EQ(seen, std::vector<long>(seen.size(), status)) << path;
  }
}

TEST_F(LoopbackServer, StreamCanBeStopped) {
  auto http = client();
  const auto response = http.send_streaming({.url = url("/chunks")}, [](std::string_view) { return false; });
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text(), "network error: request stopped");
}

TEST_F(LoopbackServer, ConnectionFailureIsANetworkError) {
  auto http = client();
  const auto response = http.send({.url = "http://127.0.0.1:1/"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind(), ErrorKind::Network);
  EXPECT_NE(response.error().message().find("127.0.0.1"), std::string::npos);
}

}  // namespace
}  // namespace tessak
