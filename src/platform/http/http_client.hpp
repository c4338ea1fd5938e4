#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/cancel_signal.hpp"
#include "common/error.hpp"
#include "platform/http/redirect.hpp"

namespace tessak {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// What one answer may cost in memory, whoever sent it. A 2xx body that `send` keeps whole is
// bounded by the request's `max_body_bytes`; of any other reply's body only the first
// kMaxErrorBodyBytes are kept for the error reader and the rest is not read at all; the
// header block is bounded by kMaxHeaderBytes. A streamed 2xx body is bounded by its sink.
inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxErrorBodyBytes = std::size_t{64} << 10;
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{256} << 10;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::string body;
  // A longer 2xx body, or one whose announced length is longer, fails the send as an answer
  // that could not be read.
  std::size_t max_body_bytes = kDefaultMaxBodyBytes;
  // Watched at every stage of the transfer (connecting, waiting for the status, reading the
  // body): once it fires the transfer is abandoned within a fraction of a second, its
  // connection closed, and the send fails with "network error: request stopped".
  CancelToken cancel;
};

struct HttpResponse {
  long status = 0;
  HttpHeaders headers;  // names lower-cased, in arrival order
  std::string body;     // empty when the body was streamed; of a non-2xx reply, its start

  // The first header of that name (case-insensitive), if any.
  std::optional<std::string_view> header(std::string_view name) const;
};

enum class HttpRedirects {
  Refuse,       // a redirect is answered to the caller as it came
  FollowHttps,  // up to kMaxHttpsRedirects are followed while they stay on https
};

struct HttpClientOptions {
  // Bound on each exchange: connecting, sending and reading the reply.
  std::chrono::milliseconds timeout{30'000};
  std::string user_agent;  // empty: none unless a request sets one
  // Following sends the request's headers on to the next host: only for requests that
  // carry no credentials.
  HttpRedirects redirects = HttpRedirects::Refuse;
  // A PEM file of the authorities to trust in place of the system's; empty for the system's.
  // Tests trust the certificate of their own loopback server this way.
  std::string certificate_authorities;
};

// Receives each piece of a streamed body as it arrives; answering false stops the transfer,
// which then fails with "network error: request stopped".
using HttpChunkSink = std::function<bool(std::string_view chunk)>;

// A streamed body collected whole up to a bound: past it the sink stops the transfer (the send
// then fails with "request stopped") and `overflowed` tells the caller why.
class BoundedBody {
 public:
  explicit BoundedBody(std::size_t limit) : limit_(limit) {}
  // The sink refers to this object, which therefore stays where it is.
  BoundedBody(const BoundedBody&) = delete;
  BoundedBody& operator=(const BoundedBody&) = delete;
  HttpChunkSink sink() {
    return [this](std::string_view piece) {
      if (piece.size() > limit_ - text_.size()) {
        overflowed_ = true;
        return false;
      }
      text_.append(piece);
      return true;
    };
  }
  bool overflowed() const { return overflowed_; }
  const std::string& text() const { return text_; }

 private:
  std::size_t limit_;
  std::string text_;
  bool overflowed_ = false;
};

// The one HTTPS client of the program. Only http and https are spoken; redirects are
// answered to the caller rather than followed, unless the options say otherwise; certificates are verified against the
// system's authorities with TLS 1.2 or newer; proxies come from the environment
// (http_proxy, https_proxy, all_proxy, no_proxy). Failures are `Network` errors carrying the
// transport's own description. One client serves one thread at a time.
class HttpClient {
 public:
  static Result<HttpClient> create(HttpClientOptions options);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  Result<HttpResponse> send(const HttpRequest& request);
  // Like send, but the body of a 2xx reply goes to `sink` piece by piece instead of into the
  // response; any other reply keeps its body in the response, whole, for the error reader.
  Result<HttpResponse> send_streaming(const HttpRequest& request, const HttpChunkSink& sink);

 private:
  struct Handle;
  HttpClient(std::unique_ptr<Handle> handle, HttpClientOptions options);
  Result<HttpResponse> perform_following(const HttpRequest& request, const HttpChunkSink* sink);
  Result<HttpResponse> perform(const HttpRequest& request, const HttpChunkSink* sink);

  std::unique_ptr<Handle> handle_;
  HttpClientOptions options_;
};

}  // namespace tessak
