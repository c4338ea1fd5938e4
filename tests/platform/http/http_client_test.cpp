// tessak-label: threaded

#include "platform/http/http_client.hpp"

#include <gtest/gtest.h>
#include "support/loopback_server.hpp"
#include "support/silent_server.hpp"
#include "support/scoped_env.hpp"

#include <future>
#include <string>
#include <thread>

namespace tessak {
namespace {

// Fixture that starts a loopback HTTP server with one route per behaviour under test: a redirect,
// a target that counts its hits, an echo of the body and Authorization header, a chunked body, a
// stream held open after its first piece, and a 429 refusal. Tests build a client with a
// five-second time-out and reach a route through url.
class LoopbackServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.http.Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/target");
    });
    // Counts hits, so a test can prove the client never reached this route, whether by following a
    // redirect or after refusing a header.
    server_.http.Get("/target", [this](const httplib::Request&, httplib::Response& response) {
      ++target_hits_;
      response.set_content("target", "text/plain");
    });
    server_.http.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
      // Sends the received Authorization header back under another name, so a test can see what
      // arrived at the server.
      response.set_header("X-Seen-Token", request.get_header_value("Authorization"));
      response.set_content(request.body, "application/json");
    });
    server_.http.Get("/chunks", [](const httplib::Request&, httplib::Response& response) {
      // Serves three 4096-byte pieces of a, b and c: offset 0 gives a, 4096 gives b, 8192 gives c,
      // and at 12288 the sink is closed.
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
    server_.http.Get("/slow-stream", [this](const httplib::Request&, httplib::Response& response) {
      // Not a text type, so that the server sends the first piece at once instead of holding it
      // in a compressor.
      response.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        // The first call sends five bytes at once. Later calls wait until release_ is set, so the
        // stream stays open while the client reads.
        if (offset == 0) {
          sink.write("first", 5);
          return true;
        }
        // Holds the rest of the body back until the test ends.
        while (!release_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sink.done();
        return true;
      });
    });
    server_.http.Get("/refused", [](const httplib::Request&, httplib::Response& response) {
      response.status = 429;
      response.set_content(R"({"error":"slow down"})", "application/json");
    });
    // A fatal assertion in SetUp ends the test before its body runs when the server cannot start.
    ASSERT_TRUE(server_.start());
  }

  // Handlers reach members declared after the server: stop it before they go.
  void TearDown() override {
    // Set before stopping, so a /slow-stream handler still waiting in its loop returns and the
    // server can stop.
    release_ = true;
    server_.stop();
  }

  std::string url(const char* path) const { return server_.url() + path; }

  HttpClient client() { return HttpClient::create({.timeout = std::chrono::seconds(5)}).value(); }

  testing::LoopbackServer server_;
  // Atomic because the handlers run on the server's threads while the test reads and resets these
  // values.
  std::atomic<int> target_hits_{0};
  std::atomic<bool> release_{false};
};

// Bound on waiting for a stopped send: far below the client's own time-out, so a stop that
// did not reach the transfer fails the test instead of hanging it.
constexpr auto kStopBound = std::chrono::seconds(10);

TEST_F(LoopbackServer, SendsBodyAndHeadersAndReadsTheReply) {
  auto http = client();
  const auto response = http.send({.method = "POST",
                                   .url = url("/echo"),
                                   .headers = {{"Authorization", "Bearer abc"}, {"Content-Type", "application/json"}},
                                   .body = R"({"a":1})"});
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"a":1})");
  // Header lookup ignores case, since the server named the header X-Seen-Token.
  EXPECT_EQ(response->header("x-seen-token"), "Bearer abc");
  EXPECT_EQ(response->header("Content-Type"), "application/json");
}

TEST_F(LoopbackServer, RedirectsAreAnsweredNotFollowed) {
  auto http = client();
  const auto response = http.send({.url = url("/redirect")});
  ASSERT_TRUE(response);
  // The 302 itself is the answer, and the target's hit count stays zero.
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(response->header("location"), "/target");
  EXPECT_EQ(target_hits_.load(), 0);
}

TEST_F(LoopbackServer, HeaderValuesWithControlCharactersAreRefused) {
  auto http = client();
  // CR, LF, NUL, other control bytes and DEL are each refused before anything is sent, which
  // target_hits_ staying zero confirms.
  const std::vector<std::string> refused = {"a\r\nX-Injected: 1", "a\nb", "a\rb", std::string("a\0b", 3),
                                           "a\x01" "b", "a\x7f" "b", "a\x1b" "b"};
  for (const std::string& value : refused) {
    const auto response = http.send({.url = url("/target"), .headers = {{"X-Test", value}}});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind(), ErrorKind::Network);
    EXPECT_EQ(response.error().text(), "network error: invalid header value for X-Test");
  }
  EXPECT_EQ(target_hits_.load(), 0);
  // Tabs, blanks and bytes beyond ASCII are valid in a value.
  for (const std::string value : {"a\tb c", "\xd0\xb6"}) {
    EXPECT_TRUE(http.send({.url = url("/target"), .headers = {{"X-Test", value}}})) << value;
  }
  // Reset because the valid values above did reach the target, so the check below counts only the
  // send with a bad header name.
  target_hits_ = 0;
  const auto bad_name = http.send({.url = url("/target"), .headers = {{"Bad Name", "x"}}});
  EXPECT_FALSE(bad_name);
  EXPECT_EQ(target_hits_.load(), 0);
}

TEST_F(LoopbackServer, OnlyHttpAndHttpsAreSpoken) {
  auto http = client();
  // Every scheme other than http and https is refused with a network error.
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
  // Streamed bytes go to the sink only, so the response body stays empty.
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(received, std::string(4096, 'a') + std::string(4096, 'b') + std::string(4096, 'c'));
  // How the body is cut into pieces is up to the transport, so the test asserts only that at least
  // one piece arrived.
  EXPECT_GE(pieces, 1);
}

TEST_F(LoopbackServer, StreamCanBeStopped) {
  auto http = client();
  // A sink that returns false stops the transfer, and send_streaming reports it as stopped.
  const auto response = http.send_streaming({.url = url("/chunks")}, [](std::string_view) { return false; });
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text(), "network error: request stopped");
}

// libcurl is C: a sink's exception is held while it unwinds and thrown again by send.
TEST_F(LoopbackServer, ASinkThatThrowsThrowsFromSendAndTheClientStaysUsable) {
  auto http = client();
  EXPECT_THROW((void)http.send_streaming({.url = url("/chunks")},
                                         [](std::string_view) -> bool { throw std::runtime_error("sink broke"); }),
               std::runtime_error);
  // A later send on the same client succeeds, so the exception thrown by the sink left the client
  // usable.
  const auto response = http.send({.url = url("/target")});
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->body, "target");
}

// Of a refusal only the start of its body is kept, and the rest is never read: the reply comes
// back at once although the server would send 1 GiB.
TEST(HttpBounds, ARefusalKeepsOnlyTheStartOfItsBody) {
  testing::LoopbackServer server;
  server.http.Get("/huge-refusal", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      // Sends 1 GiB in 64 KiB pieces. (offset >> 16) % 26 changes the letter with every piece, so
      // the first 64 KiB are all a.
      if (offset >= (std::size_t{1} << 30)) {
        sink.done();
        return true;
      }
      const std::string piece(64 * 1024, static_cast<char>('a' + (offset >> 16) % 26));
      // Returning write's result ends the provider once a write fails, such as after the client
      // closes the connection.
      return sink.write(piece.data(), piece.size());
    });
  });
  ASSERT_TRUE(server.start());
  auto http = HttpClient::create({.timeout = std::chrono::seconds(60)}).value();
  // Both send and send_streaming must keep a non-2xx body in response.body rather than stream it,
  // and cut it to the same bound.
  for (bool streaming : {false, true}) {
    const HttpRequest request{.url = server.url() + "/huge-refusal"};
    const auto response = streaming ? http.send_streaming(request, [](std::string_view) { return true; }) : http.send(request);
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->status, 500);
    EXPECT_EQ(response->body, std::string(kMaxErrorBodyBytes, 'a'));
  }
  server.stop();
}

// A 2xx body beyond the request's bound fails the send, whether its length was announced or
// it came in chunks; a body at the bound is kept whole.
TEST(HttpBounds, ASuccessBeyondItsBoundFails) {
  testing::LoopbackServer server;
  server.http.Get("/announced", [](const httplib::Request& request, httplib::Response& response) {
    // set_content gives the reply a length announced up front.
    response.set_content(std::string(std::stoul(request.get_param_value("n")), 'x'), "application/octet-stream");
  });
  server.http.Get("/chunked", [](const httplib::Request& request, httplib::Response& response) {
    const std::size_t size = std::stoul(request.get_param_value("n"));
    // Sends the body in pieces of at most 1000 bytes with no length announced, so the bound has to
    // be checked as the bytes arrive.
    response.set_chunked_content_provider("application/octet-stream", [size](size_t offset, httplib::DataSink& sink) {
      if (offset >= size) {
        sink.done();
        return true;
      }
      const std::string piece(std::min<std::size_t>(1000, size - offset), 'x');
      return sink.write(piece.data(), piece.size());
    });
  });
  ASSERT_TRUE(server.start());
  auto http = HttpClient::create({.timeout = std::chrono::seconds(30)}).value();
  for (const char* path : {"/announced", "/chunked"}) {
    const auto at = [&](std::size_t n) {
      // With max_body_bytes at 4096, a body of exactly 4096 bytes is kept and one of 4097 fails;
      // the error text names the bound as 4 KiB.
      return http.send({.url = server.url() + path + "?n=" + std::to_string(n), .max_body_bytes = 4096});
    };
    EXPECT_EQ(at(4096).value().body.size(), 4096u) << path;
    const auto refused = at(4097);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().text(), "network error: error reading response for url (" + server.url() + path +
                                          "?n=4097): the body is larger than 4 KiB");
  }
  // The default bound holds for every send.
  const auto refused = http.send({.url = server.url() + "/chunked?n=" + std::to_string(kDefaultMaxBodyBytes + 1)});
  // One byte past kDefaultMaxBodyBytes fails even though the request sets no max_body_bytes.
  EXPECT_FALSE(refused);
  server.stop();
}

TEST_F(LoopbackServer, RefusedReplyKeepsItsBodyInsteadOfStreamingIt) {
  auto http = client();
  int pieces = 0;
  const auto response = http.send_streaming({.url = url("/refused")}, [&](std::string_view) {
    ++pieces;
    return true;
  });
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 429);
  EXPECT_EQ(response->body, R"({"error":"slow down"})");
  // A non-2xx reply never reaches the sink: pieces stays zero and the body is kept in the
  // response.
  EXPECT_EQ(pieces, 0);
}

// A cancel token ends a transfer while the peer has not answered at all, and the connection
// is closed rather than left open until the time-out.
TEST(HttpCancel, StopsATransferWaitingForAnAnswerAndClosesItsConnection) {
  // The silent server takes the request but never answers, so only the cancel can end the send
  // before its 600-second time-out.
  testing::SilentServer silent;
  CancelSource stop;
  auto sending = std::async(std::launch::async, [&] {
    auto http = HttpClient::create({.timeout = std::chrono::seconds(600)}).value();
    HttpRequest request{.method = "POST", .url = silent.url() + "/wait", .body = "{}"};
    request.cancel = stop.token();
    return http.send(request);
  });
  // Fires only after the request has reached the server, so the cancel interrupts a transfer in
  // progress rather than one not yet started.
  ASSERT_TRUE(silent.wait_for_requests(1));
  stop.fire();
  // kStopBound caps the wait, so a cancel that did not reach the transfer fails here instead of
  // hanging the test.
  ASSERT_EQ(sending.wait_for(kStopBound), std::future_status::ready);
  const auto response = sending.get();
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text(), "network error: request stopped");
  // The client closes its connection on cancel, and the server sees the close.
  EXPECT_TRUE(silent.wait_for_closed(1));
}

TEST_F(LoopbackServer, CancelStopsAStreamBetweenPieces) {
  CancelSource stop;
  std::string received;
  auto http = HttpClient::create({.timeout = std::chrono::seconds(600)}).value();
  HttpRequest request{.url = url("/slow-stream")};
  request.cancel = stop.token();
  auto sending = std::async(std::launch::async, [&] {
    return http.send_streaming(request, [&](std::string_view piece) {
      received.append(piece);
      // Fires from inside the sink after the first piece. The server then holds the rest back, so
      // only the cancel can end the transfer, and nothing past first arrives.
      stop.fire();
      return true;
    });
  });
  ASSERT_EQ(sending.wait_for(kStopBound), std::future_status::ready);
  const auto response = sending.get();
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text(), "network error: request stopped");
  EXPECT_EQ(received, "first");
}

TEST(HttpCancel, AFiredTokenSendsNothing) {
  testing::SilentServer silent;
  CancelSource stop;
  // Fired before the send, so the request must fail without the server ever seeing it, which is
  // checked over 200 ms.
  stop.fire();
  auto http = HttpClient::create({}).value();
  HttpRequest request{.url = silent.url()};
  request.cancel = stop.token();
  const auto response = http.send(request);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text(), "network error: request stopped");
  EXPECT_FALSE(silent.wait_for_requests(1, std::chrono::milliseconds(200)));
}

TEST_F(LoopbackServer, ConnectionFailureIsANetworkError) {
  auto http = client();
  const auto response = http.send({.url = "http://127.0.0.1:1/"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind(), ErrorKind::Network);
  // The error message names the host it could not reach.
  EXPECT_NE(response.error().message().find("127.0.0.1"), std::string::npos);
}

// 0.0.0.0 reaches the loopback server on Linux without being a loopback address, so it tells
// whether the switch looks at the address rather than at where the packets happen to go.
TEST_F(LoopbackServer, LoopbackOnlySwitchRefusesEveryOtherHostBeforeConnecting) {
  const std::string other = "http://0.0.0.0:" + std::to_string(server_.port()) + "/target";
  auto http = client();
  {
    testing::ScopedEnv env;
    env.unset("TESSAK_LOOPBACK_ONLY");
    ASSERT_TRUE(http.send({.url = other})) << "0.0.0.0 does not reach 127.0.0.1 here";
  }
  testing::ScopedEnv env;
  env.set("TESSAK_LOOPBACK_ONLY", "1").set("http_proxy", "http://192.0.2.1:9").set("HTTP_PROXY", "http://192.0.2.1:9");
  const int hits = target_hits_;
  for (const std::string& url : {other, std::string("http://example.invalid/"), std::string("https://192.0.2.1/"),
                                 std::string("http://127.0.0.1@192.0.2.1/"), std::string("192.0.2.1/target")}) {
    const auto response = http.send({.url = url});
    ASSERT_FALSE(response) << url;
    EXPECT_EQ(response.error().text(), "network error: error sending request for url (" + url +
                                           "): only loopback addresses may be reached (TESSAK_LOOPBACK_ONLY=1)");
  }
  // No refused request reached the server.
  EXPECT_EQ(target_hits_, hits);
  // Loopback addresses stay reachable, past a proxy the environment names.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    // Loopback hosts succeed even with the proxy variables set, so this traffic does not go
    // through the named proxy.
    const auto response = http.send({.url = "http://" + host + ":" + std::to_string(server_.port()) + "/target"});
    ASSERT_TRUE(response) << host << ": " << response.error().text();
    EXPECT_EQ(response->body, "target");
  }
}

}  // namespace
}  // namespace tessak
