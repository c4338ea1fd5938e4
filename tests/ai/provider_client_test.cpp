#include "ai/provider_client.hpp"

#include <gtest/gtest.h>

#include "support/loopback_server.hpp"

namespace tessak {
namespace {

class ProviderClient : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.http.Get("/stream", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset > 0) {
          sink.done();
          return true;
        }
        sink.write("data: a\n", 8);
        return true;
      });
    });
    server_.http.Get("/refused", [](const httplib::Request&, httplib::Response& response) {
      response.status = 401;
      response.set_content(R"({"error":{"message":"bad key"}})", "application/json");
    });
    server_.http.Get("/garbled", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{", "application/json");
    });
    ASSERT_TRUE(server_.start());
  }

  testing::LoopbackServer server_;
};

TEST_F(ProviderClient, StreamsOnlyASuccessfulBody) {
  auto client = ai_http_client().value();
  std::string received;
  const auto sink = [&](std::string_view piece) {
    received += piece;
    return true;
  };
  EXPECT_TRUE(stream_provider_request(client, {.url = server_.url() + "/stream"}, sink));
  EXPECT_EQ(received, "data: a\n");

  received.clear();
  const auto refused = stream_provider_request(client, {.url = server_.url() + "/refused"}, sink);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "network error: provider returned 401 Unauthorized: bad key");
  EXPECT_EQ(received, "");
}

TEST_F(ProviderClient, JsonReplyOrTheProvidersError) {
  auto client = ai_http_client().value();
  EXPECT_EQ(send_provider_request(client, {.url = server_.url() + "/refused"}).error().text(),
            "network error: provider returned 401 Unauthorized: bad key");
  const auto garbled = send_provider_request(client, {.url = server_.url() + "/garbled"});
  ASSERT_FALSE(garbled);
  EXPECT_EQ(garbled.error().kind(), ErrorKind::Network);
}

}  // namespace
}  // namespace tessak
