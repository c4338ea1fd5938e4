/*
 * Sends provider requests and turns failures into error texts. Each call gets a fresh client with
 * the whole-request timeout. A 2xx reply is parsed as JSON or handed on piece by piece. Any other
 * status becomes a Network error quoting the provider's message, cut to a bounded length.
 */
#include "ai/provider_client.hpp"

#include <fmt/format.h>

#include "ai/chat_forms.hpp"
#include "common/json/parse.hpp"
#include "common/unicode.hpp"
#include "platform/network.hpp"

namespace tessak {
namespace {

// Only 200 through 299 count as success; redirects and everything else become provider errors.
bool is_success(long status) { return status >= 200 && status <= 299; }

std::string cut_for_quoting(std::string text) {
  if (text.size() <= kMaxQuotedErrorBytes) return text;
  text.resize(kMaxQuotedErrorBytes);
  // After the byte cut, a partial UTF-8 sequence at the end is removed, so the ellipsis never
  // follows half a character.
  text.resize(text.size() - utf8_unfinished_tail(text));
  return text + "\u2026";
}

}  // namespace

Result<HttpClient> ai_http_client() { return HttpClient::create({.timeout = kProviderTimeout}); }

std::string provider_error_message(std::string_view body_bytes) {
  const std::string body = to_valid_utf8(body_bytes);
  std::string message = body;
  if (const auto parsed = json::parse(body)) {
    // When "/error/message" exists but is not text, the whole body is kept; the "error" member is
    // tried only when that pointer is absent.
    if (const json::Value* nested = json_pointer(*parsed, "/error/message")) {
      if (nested->is_string()) message = nested->text;
    } else if (const json::Value* error = parsed->is_object() ? parsed->find("error") : nullptr;
               error && error->is_string()) {
      message = error->text;
    }
  }
  return cut_for_quoting(std::move(message));
}

AppError provider_error(long status, std::string_view body) {
  return AppError::network(fmt::format("provider returned {}: {}", status_line_text(status), provider_error_message(body)));
}

Result<json::Value> send_provider_request(HttpClient& client, const HttpRequest& request) {
  const auto response = TRY(client.send(request));
  if (!is_success(response.status)) return fail(provider_error(response.status, response.body));
  // The reply is parsed under a limit on value count, and a failed parse is reported with the
  // parser's reason.
  auto reply = json::parse(response.body, json::kMaxOutsideDocumentValues);
  if (!reply) return fail(AppError::network(fmt::format("error decoding response body: {}", reply.error().text())));
  return std::move(*reply);
}

Status stream_provider_request(HttpClient& client, const HttpRequest& request, const HttpChunkSink& sink) {
  // Only a success is streamed; the client keeps any other reply's body whole for the error.
  const auto response = TRY(client.send_streaming(request, sink));
  if (!is_success(response.status)) return fail(provider_error(response.status, response.body));
  return {};
}

}  // namespace tessak
