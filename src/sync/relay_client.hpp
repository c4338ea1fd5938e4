#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret_text.hpp"
#include "platform/network.hpp"
#include "sync/relay_error.hpp"

namespace tessak {

inline constexpr std::chrono::milliseconds kRelayRequestTimeout{20'000};

// The most of one relay answer the client reads; a longer one fails its request as an answer
// that could not be read (Offline). A list this long names some 280,000 changes; an envelope
// is a sealed change record of a few hundred bytes; an object is one encrypted note or
// attachment, and no note or attachment a notebook keeps comes near this size. The push
// refuses to send a larger object, which no device would pull.
inline constexpr std::size_t kMaxRelayListBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxRelayChangeBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxRelayObjectBytes = std::size_t{64} << 20;

// The client side of the relay protocol for one sync run: six requests under
// "{base}/v1/workspaces/{workspace id}", each carrying the bearer token, driven one at a time
// to completion on the calling thread. No retries: the first failure of a request is final.
class RelayClient {
 public:
  // Refuses a URL that normalize_relay_url refuses, and a token with a line break or a zero
  // byte (it would end the Authorization header early), as Error. The token is never quoted.
  static RelayResult<RelayClient> create(std::string_view relay_url, std::string workspace_id, SecretText token,
                                         std::chrono::milliseconds timeout = kRelayRequestTimeout);

  const std::string& base_url() const { return base_url_; }

  // The ids the relay holds after the marker (all of them without one), in the relay's order.
  RelayResult<std::vector<std::string>> list_changes(const std::optional<std::string>& since);
  // The envelope exactly as the relay answered it.
  RelayResult<std::string> get_change(std::string_view change_id);
  RelayResult<void> post_change(std::string body);
  RelayResult<std::string> get_object(std::string_view object_id);
  RelayResult<void> put_object(std::string_view object_id, std::string blob);
  // True when the relay refused the head with 409, which is not an error.
  RelayResult<bool> put_head(std::string_view device_id, std::string body);

 private:
  RelayClient(std::string base_url, std::string workspace_id, SecretText token, HttpClient http)
      : base_url_(std::move(base_url)),
        workspace_id_(std::move(workspace_id)),
        token_(std::move(token)),
        http_(std::move(http)) {}

  RelayResult<HttpResponse> send(std::string_view label, std::string method, std::string path, std::string body,
                                 std::optional<std::string_view> content_type,
                                 std::size_t max_answer_bytes = kDefaultMaxBodyBytes);

  std::string base_url_;
  std::string workspace_id_;
  SecretText token_;
  HttpClient http_;
};

}  // namespace tessak
