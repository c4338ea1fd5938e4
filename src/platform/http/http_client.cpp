#include "platform/http/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <mutex>

#include <fmt/format.h>

#include "common/byte_size.hpp"
#include "common/unicode_text.hpp"
#include "platform/net/loopback.hpp"

namespace tessak {
namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}


bool is_token_char(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) !=
                                std::string_view::npos;
}

// What a header value may hold: visible characters, blanks, tabs and bytes beyond ASCII.
bool is_header_value_char(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); }

// A header line is written verbatim into the request, so a CR or LF in it would let the
// value start a header (or a request) of its own, and any other control character is read
// differently by each peer. The value is never quoted: it may be a credential.
Status check_header(const std::pair<std::string, std::string>& header) {
  const auto& [name, value] = header;
  if (name.empty() || !std::ranges::all_of(name, [](unsigned char c) { return is_token_char(c); }))
    return fail(AppError::network(fmt::format("invalid header name: {}", debug_quote(name))));
  if (!std::ranges::all_of(value, [](unsigned char c) { return is_header_value_char(c); }))
    return fail(AppError::network(fmt::format("invalid header value for {}", name)));
  return {};
}

struct CurlSlist {
  curl_slist* list = nullptr;
  CurlSlist() = default;
  CurlSlist(const CurlSlist&) = delete;
  CurlSlist& operator=(const CurlSlist&) = delete;
  ~CurlSlist() { curl_slist_free_all(list); }
  bool append(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

struct Transfer {
  HttpResponse response;
  const HttpChunkSink* sink = nullptr;
  const CancelToken* cancel = nullptr;
  std::size_t max_body = kDefaultMaxBodyBytes;
  std::size_t header_bytes = 0;
  bool stopped = false;
  // Why the answer was refused before it had been read whole (too large to keep).
  std::optional<std::string> refused;
  // The start of a non-2xx body is all the error reader quotes: the rest is left unread.
  bool error_body_cut = false;
  // What a callback threw: libcurl is C and must not be unwound through, so the exception
  // waits here and is thrown again once the transfer has returned.
  std::exception_ptr thrown;
};

// How long one wait for the socket may last before the cancel token is looked at again.
constexpr int kCancelPollMs = 50;

AppError stopped_error() { return AppError::network("request stopped"); }

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->cancel->cancelled()) {
    transfer->stopped = true;
    return 1;
  }
  return 0;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

size_t take_body(Transfer* transfer, char* data, size_t length) {
  const bool success = is_success(transfer->response.status);
  if (transfer->sink && success) {
    if (!(*transfer->sink)(std::string_view(data, length))) {
      transfer->stopped = true;
      return CURL_WRITEFUNC_ERROR;
    }
    return length;
  }
  std::string& body = transfer->response.body;
  const std::size_t limit = success ? transfer->max_body : kMaxErrorBodyBytes;
  if (length > limit - body.size()) {
    if (success) {
      transfer->refused = fmt::format("the body is larger than {}", byte_size_text(limit));
    } else {
      body.append(data, limit - body.size());
      transfer->error_body_cut = true;
    }
    return CURL_WRITEFUNC_ERROR;
  }
  body.append(data, length);
  return length;
}

// A body that announces more than may be kept is refused before any of it is read; one that
// may be kept gets its room at once rather than by repeated doubling.
bool take_content_length(Transfer* transfer, std::string_view value) {
  if (transfer->sink || !is_success(transfer->response.status)) return true;
  std::size_t announced = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), announced);
  if (error == std::errc::result_out_of_range || (error == std::errc() && announced > transfer->max_body)) {
    transfer->refused = fmt::format("the body is larger than {}", byte_size_text(transfer->max_body));
    return false;
  }
  if (error == std::errc() && end == value.data() + value.size()) transfer->response.body.reserve(announced);
  return true;
}

size_t take_header(Transfer* transfer, char* data, size_t length) {
  const std::string_view line(data, length);
  transfer->header_bytes += length;
  if (transfer->header_bytes > kMaxHeaderBytes) {
    transfer->refused = fmt::format("the headers are larger than {}", byte_size_text(kMaxHeaderBytes));
    return 0;
  }
  if (line.starts_with("HTTP/")) {
    // A new status line (after a 1xx, or a proxy's CONNECT reply) starts a new header block.
    transfer->response.headers.clear();
    const auto space = line.find(' ');
    transfer->response.status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
    return length;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    auto& [name, value] = transfer->response.headers.emplace_back(
        lower(trim_unicode_white_space(line.substr(0, colon))), std::string(trim_unicode_white_space(line.substr(colon + 1))));
    if (name == "content-length" && !take_content_length(transfer, value)) return 0;
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    return take_body(transfer, data, size * count);
  } catch (...) {
    transfer->thrown = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    return take_header(transfer, data, size * count);
  } catch (...) {
    transfer->thrown = std::current_exception();
    return 0;  // fewer bytes than given: libcurl ends the transfer
  }
}

CURLcode run_transfer(CURL* curl, CURLM* multi, Transfer& transfer) {
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (running == 0) {
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl) result = message->data.result;
      }
      break;
    }
    if (transfer.cancel->cancelled()) {
      transfer.stopped = true;
      break;
    }
    if (curl_multi_poll(multi, nullptr, 0, kCancelPollMs, nullptr) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
  }
  // Removing an unfinished transfer closes its connection rather than returning it to the
  // cache, so an abandoned request does not linger until its time-out.
  curl_multi_remove_handle(multi, curl);
  return result;
}

// The host exactly as the transfer would read it from the URL; none when curl cannot parse it.
std::optional<std::string> url_host(const std::string& url) {
  CURLU* parts = curl_url();
  if (!parts) return std::nullopt;
  std::optional<std::string> host;
  char* text = nullptr;
  if (curl_url_set(parts, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(parts, CURLUPART_HOST, &text, 0) == CURLUE_OK && text) {
    host = text;
  }
  curl_free(text);
  curl_url_cleanup(parts);
  return host;
}

}  // namespace

// The easy handle runs inside a multi handle of its own so that the wait for the server can
// be cut into short polls: a cancelled transfer then ends at once, even while the server has
// sent nothing at all. The multi handle also keeps the client's connection cache.
struct HttpClient::Handle {
  CURL* curl = nullptr;
  CURLM* multi = nullptr;
  ~Handle() {
    if (multi) curl_multi_cleanup(multi);
    if (curl) curl_easy_cleanup(curl);
  }
};

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const auto& [key, value] : headers) {
    if (key == wanted) return value;
  }
  return std::nullopt;
}

HttpClient::HttpClient(std::unique_ptr<Handle> handle, HttpClientOptions options)
    : handle_(std::move(handle)), options_(std::move(options)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::create(HttpClientOptions options) {
  init_curl_once();
  auto handle = std::make_unique<Handle>();
  handle->curl = curl_easy_init();
  handle->multi = curl_multi_init();
  if (!handle->curl || !handle->multi) return fail(AppError::network("failed to create the HTTP client"));
  return HttpClient(std::move(handle), std::move(options));
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) {
  return perform_following(request, nullptr);
}

Result<HttpResponse> HttpClient::send_streaming(const HttpRequest& request,
                                                const HttpChunkSink& sink) {
  return perform_following(request, &sink);
}

// Each hop is a request of its own, so every check of perform() (the loopback-only switch
// among them) applies to every address the chain visits.
Result<HttpResponse> HttpClient::perform_following(const HttpRequest& request, const HttpChunkSink* sink) {
  auto response = TRY(perform(request, sink));
  if (options_.redirects != HttpRedirects::FollowHttps) return response;
  HttpRequest hop = request;
  for (int followed = 0;; ++followed) {
    const auto next = TRY(https_redirect_target(hop.url, response.status, response.header("location"), followed));
    if (!next) return response;
    hop.url = *next;
    // What a browser does: 303, and 301 or 302 after a POST, go on as a GET without a body.
    if (response.status == 303 || ((response.status == 301 || response.status == 302) && hop.method == "POST")) {
      hop.method = "GET";
      hop.body.clear();
    }
    response = TRY(perform(hop, sink));
  }
}

Result<HttpResponse> HttpClient::perform(const HttpRequest& request, const HttpChunkSink* sink) {
  CURL* curl = handle_->curl;
  curl_easy_reset(curl);

  CurlSlist header_lines;
  for (const auto& header : request.headers) {
    TRY_STATUS(check_header(header));
    if (!header_lines.append(fmt::format("{}: {}", header.first, header.second)))
      return fail(AppError::network("out of memory"));
  }
  // Without this curl holds back a larger body for up to a second waiting for "100 Continue".
  if (!header_lines.append("Expect:")) return fail(AppError::network("out of memory"));
  if (request.method.empty() ||
      !std::ranges::all_of(request.method, [](unsigned char c) { return is_token_char(c); }))
    return fail(AppError::network(fmt::format("invalid method: {}", debug_quote(request.method))));

  if (request.cancel.cancelled()) return fail(stopped_error());
  const bool loopback = loopback_only();
  if (loopback) {
    const auto host = url_host(request.url);
    if (!host || !is_loopback_host(*host)) {
      return fail(AppError::network(fmt::format(
          "error sending request for url ({}): only loopback addresses may be reached ({}=1)", request.url,
          kLoopbackOnlyVariable)));
    }
  }

  Transfer transfer;
  transfer.sink = sink;
  transfer.cancel = &request.cancel;
  transfer.max_body = request.max_body_bytes;
  char error_text[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // A proxy from the environment would carry the request off the machine.
  if (loopback) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!options_.certificate_authorities.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, options_.certificate_authorities.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  if (!options_.user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, options_.user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_lines.list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

  if (request.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (!request.body.empty() || request.method == "POST" || request.method == "PUT" ||
      request.method == "PATCH") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  const CURLcode code = run_transfer(curl, handle_->multi, transfer);
  // The handle keeps pointers to these locals; drop them before they go out of scope.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (transfer.thrown) std::rethrow_exception(transfer.thrown);
  if (transfer.stopped) return fail(stopped_error());
  if (transfer.refused) {
    return fail(AppError::network(fmt::format("error reading response for url ({}): {}", request.url, *transfer.refused)));
  }
  if (code != CURLE_OK && !transfer.error_body_cut) {
    const std::string_view detail = error_text[0] ? std::string_view(error_text) : curl_easy_strerror(code);
    return fail(AppError::network(fmt::format("error sending request for url ({}): {}",
                                              request.url, trim_unicode_white_space(detail))));
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
  return std::move(transfer.response);
}

}  // namespace tessak
