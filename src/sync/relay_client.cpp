/*
 * Builds and sends the relay protocol's requests for one workspace and turns the answers into
 * results. create checks the URL and token and builds the HTTP client. Every request then goes
 * through send, which does five things: builds the URL under /v1/workspaces/{id}, adds the bearer
 * token and two fixed headers, caps the answer size, reports a request with no answer as Offline,
 * and passes a status outside 2xx to relay_status_error. The public methods only choose the
 * method, path, body and size cap, then return the body, parse it or drop it.
 */
#include "sync/relay_client.hpp"

#include "common/json/record.hpp"
#include "common/secret_bytes.hpp"
#include "sync/relay_url.hpp"

namespace tessak {
namespace {

// The JSON answer of the changes list: a single required "changes" array of change ids.
struct ChangesList {
  std::vector<std::string> changes;
};

}  // namespace
}  // namespace tessak

namespace tessak::json {
template <>
struct Describe<ChangesList> {
  static constexpr auto record =
      describe_record<ChangesList>("ChangesList", required("changes", &ChangesList::changes));
};
}  // namespace tessak::json

namespace tessak {
namespace {

// Every status from 200 through 299 counts as success, so 201 or 204 answers pass as well as 200.
bool is_success(long status) { return status >= 200 && status <= 299; }

// Offline covers two cases: a request that got no answer, and an answer body that could not be
// decoded.
RelayError offline(std::string message) { return {RelayErrorKind::Offline, std::move(message)}; }

}  // namespace

RelayResult<RelayClient> RelayClient::create(std::string_view relay_url, std::string workspace_id, SecretText token,
                                             std::chrono::milliseconds timeout) {
  auto base = normalize_relay_url(relay_url);
  if (!base) return std::unexpected(RelayError{RelayErrorKind::Error, base.error().text()});
  // The explicit length of three matters. A plain "\r\n\0" literal would end at the zero byte and
  // leave it out of the search, so a token holding a NUL would get through.
  if (token.view().find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return std::unexpected(RelayError{RelayErrorKind::Error, "relay token must not contain line breaks"});
  auto http = HttpClient::create(HttpClientOptions{.timeout = timeout});
  if (!http) return std::unexpected(RelayError{RelayErrorKind::Error, http.error().message()});
  return RelayClient(std::move(*base), std::move(workspace_id), std::move(token), std::move(*http));
}

RelayResult<HttpResponse> RelayClient::send(std::string_view label, std::string method, std::string path,
                                            std::string body, std::optional<std::string_view> content_type,
                                            std::size_t max_answer_bytes) {
  HttpRequest request;
  request.method = std::move(method);
  // The workspace id and the path are appended as they stand. Each path begins with "/".
  request.url = base_url_ + "/v1/workspaces/" + workspace_id_ + path;
  request.headers.emplace_back("Authorization", "Bearer " + token_.str());
  // An empty value stops the HTTP client from adding a form content type of its own to a
  // raw upload.
  request.headers.emplace_back("Content-Type", content_type ? std::string(*content_type) : std::string());
  // Likewise for the client's own offer of compressed answers: the relay protocol sets no
  // header beyond these two.
  request.headers.emplace_back("Accept-Encoding", std::string());
  request.body = std::move(body);
  request.max_body_bytes = max_answer_bytes;
  auto response = http_.send(request);
  // The Authorization header was pushed first, so front() is it. Its copy of the token is wiped
  // right after sending, before any of the returns below.
  wipe_text(request.headers.front().second);
  if (!response) return std::unexpected(offline(response.error().message()));
  // A 409 on put head is an answer, not a failure. It returns before the status check, and
  // put_head reports it as true. This match goes by the label text, so renaming the label changes
  // the behaviour. A 409 on any other request becomes Conflict.
  if (label == "put head" && response->status == 409) return std::move(*response);
  if (!is_success(response->status)) return std::unexpected(relay_status_error(label, response->status));
  return std::move(*response);
}

RelayResult<std::vector<std::string>> RelayClient::list_changes(const std::optional<std::string>& since) {
  // The since marker is put into the query string as given. Without a marker the whole list is
  // requested, under the 16 MiB list cap rather than the default cap.
  auto response = send("list changes", "GET", since ? "/changes?since=" + *since : "/changes", {}, std::nullopt,
                       kMaxRelayListBytes);
  if (!response) return std::unexpected(std::move(response).error());
  // A body that is not a valid ChangesList is reported as Offline, the same as an unreadable
  // answer, not as Error.
  auto parsed = json::read_text<ChangesList>(response->body, json::kMaxOutsideDocumentValues);
  if (!parsed) return std::unexpected(offline("error decoding response body: " + parsed.error().message()));
  return std::move(parsed->changes);
}

RelayResult<std::string> RelayClient::get_change(std::string_view change_id) {
  auto response = send("get change", "GET", "/changes/" + std::string(change_id), {}, std::nullopt, kMaxRelayChangeBytes);
  if (!response) return std::unexpected(std::move(response).error());
  return std::move(response->body);
}

RelayResult<void> RelayClient::post_change(std::string body) {
  // The change goes up as JSON under the default answer cap. The answer body is dropped; only
  // success matters.
  auto response = send("post change", "POST", "/changes", std::move(body), "application/json");
  if (!response) return std::unexpected(std::move(response).error());
  return {};
}

RelayResult<std::string> RelayClient::get_object(std::string_view object_id) {
  auto response = send("get object", "GET", "/objects/" + std::string(object_id), {}, std::nullopt, kMaxRelayObjectBytes);
  if (!response) return std::unexpected(std::move(response).error());
  return std::move(response->body);
}

RelayResult<void> RelayClient::put_object(std::string_view object_id, std::string blob) {
  // The blob is sent as raw bytes with an empty content type. The relay's answer body is not used.
  auto response = send("put object", "PUT", "/objects/" + std::string(object_id), std::move(blob), std::nullopt);
  if (!response) return std::unexpected(std::move(response).error());
  return {};
}

RelayResult<bool> RelayClient::put_head(std::string_view device_id, std::string body) {
  auto response = send("put head", "PUT", "/heads/" + std::string(device_id), std::move(body), "application/json");
  if (!response) return std::unexpected(std::move(response).error());
  // Only a 2xx or 409 status reaches this line, because send rejected every other status. True
  // means the relay refused the head.
  return response->status == 409;
}

}  // namespace tessak
