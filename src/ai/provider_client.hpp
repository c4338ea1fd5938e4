#pragma once

#include <chrono>
#include <string_view>

#include "common/error.hpp"
#include "common/json/value.hpp"
#include "platform/network.hpp"

namespace tessak {

// The whole provider request, from connecting to the end of the body.
inline constexpr std::chrono::seconds kProviderTimeout{600};

// The most of a provider's error message quoted in an error text.
inline constexpr std::size_t kMaxQuotedErrorBytes = std::size_t{4} << 10;

// The most of a provider's answer kept: a whole JSON reply, or the text of a streamed one.
// The longest runbook asked for is 32,000 tokens, some hundred kilobytes.
inline constexpr std::size_t kMaxProviderAnswerBytes = std::size_t{16} << 20;

// A new client for every provider call.
Result<HttpClient> ai_http_client();

// The message of a provider's error body: its "/error/message" or "error" text, else the body as
// it stands (bytes that are not UTF-8 replaced); a longer message is cut to its first
// kMaxQuotedErrorBytes, on a character boundary, and ends with "…".
std::string provider_error_message(std::string_view body);

// "provider returned {status} {reason}: {message}" (Network), with the message above.
AppError provider_error(long status, std::string_view body);

// Sends one provider request and reads a 2xx body as JSON; any other status becomes
// `provider_error`, a body that is not JSON a Network error. The request's cancel token ends
// the call at any stage with "network error: request stopped".
Result<json::Value> send_provider_request(HttpClient& client, const HttpRequest& request);

// The same with the body of a 2xx reply handed to `sink` piece by piece as it arrives.
Status stream_provider_request(HttpClient& client, const HttpRequest& request, const HttpChunkSink& sink);

}  // namespace tessak
