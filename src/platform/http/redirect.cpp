/*
 * Works out the next hop of an HTTP redirect for a client that only follows https. The status and
 * location are checked first, then the hop count. The location is then resolved against the
 * current address with libcurl's URL parser, and the result is kept only when its scheme is https.
 * Every refusal is a Network error that names the original url.
 */
#include "platform/http/redirect.hpp"

#include <curl/curl.h>

#include <memory>

#include <fmt/format.h>

namespace tessak {
namespace {

struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlTextFree {
  void operator()(char* text) const { curl_free(text); }
};

AppError refused(std::string_view url, std::string_view why) {
  return AppError::network(fmt::format("error sending request for url ({}): {}", url, why));
}

// Copies one part out of the parsed URL and frees libcurl's buffer; gives none when the part is
// absent or cannot be produced.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
  const std::unique_ptr<char, CurlTextFree> text(raw);
  return std::string(text.get());
}

}  // namespace

Result<std::optional<std::string>> https_redirect_target(std::string_view url, long status,
                                                         std::optional<std::string_view> location, int followed) {
  const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  if (!redirect || !location || location->empty()) return std::optional<std::string>{};
  // `followed` counts hops already taken, so with kMaxHttpsRedirects at 5 the sixth redirect
  // (followed == 5) is refused.
  if (followed >= kMaxHttpsRedirects) {
    return fail(refused(url, fmt::format("too many redirects (more than {})", kMaxHttpsRedirects)));
  }
  // The location is read against the address that answered it, as a browser would.
  const std::unique_ptr<CURLU, CurlUrlFree> target(curl_url());
  if (!target) return fail(refused(url, "out of memory"));
  // Owned copies give libcurl the NUL-terminated strings it needs.
  const std::string base(url);
  const std::string next(*location);
  if (curl_url_set(target.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(target.get(), CURLUPART_URL, next.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return fail(refused(url, fmt::format("invalid redirect location {}", next)));
  }
  const auto scheme = part(target.get(), CURLUPART_SCHEME);
  const auto resolved = part(target.get(), CURLUPART_URL);
  if (!scheme || !resolved) return fail(refused(url, fmt::format("invalid redirect location {}", next)));
  if (*scheme != "https") return fail(refused(url, fmt::format("redirect to {} refused: only https is followed", *resolved)));
  return std::optional<std::string>(*resolved);
}

}  // namespace tessak
