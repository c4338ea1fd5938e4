/*
 * Answers requests on the app's URI scheme inside a WebKit context. install registers on_request
 * with this object as user data, and on_request forwards each request to serve inside
 * run_contained. serve looks the path up in the asset table and answers through finish, which sets
 * the status, the content type and the security policy on every response, errors included.
 */
#include "desktop/asset_scheme.hpp"

#include <libsoup/soup.h>

#include <string_view>
#include <utility>

#include "common/contained.hpp"
#include "application/application_context.hpp"
#include "desktop/gobject_ptr.hpp"

namespace tessak::desktop {
namespace {

void finish(WebKitURISchemeRequest* request, int status, std::string body,
            std::string_view content_type, const std::string& policy) {
  // The body moves to the heap, and the GBytes frees it through its callback when the last
  // reference goes, so the stream can keep reading after this function returns.
  auto* text = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      text);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  // The length is read before the unref; the stream keeps its own reference to the bytes.
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  // Setting headers replaces all of them, the content type included, so it goes in here.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

AssetScheme::AssetScheme(AssetTable assets, std::string content_security_policy)
    : assets_(assets), policy_(std::move(content_security_policy)) {}

void AssetScheme::install(WebKitWebContext* context) {
  // No destroy notify is passed, so this object must outlive the context's use of the scheme.
  webkit_web_context_register_uri_scheme(context, std::string(kAppScheme).c_str(),
                                         &AssetScheme::on_request, this, nullptr);
}

void AssetScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
  run_contained("the asset scheme", [&] { static_cast<const AssetScheme*>(self)->serve(request); });
}

void AssetScheme::serve(WebKitURISchemeRequest* request) const {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  const bool own_host = uri && g_uri_get_host(uri) && std::string_view(g_uri_get_host(uri)) == kAppHost;
  // The path is copied before g_uri_unref, which frees the string g_uri_get_path points into; a
  // URI that fails to parse gets a 404.
  const std::string path = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);

  if (!own_host) {
    finish(request, 404, "Not Found", "text/plain; charset=utf-8", policy_);
    return;
  }
  auto asset = assets_.load(path);
  if (asset) {
    finish(request, 200, std::move(asset->bytes), asset->content_type, policy_);
  } else if (asset.error().kind() == ErrorKind::NotFound) {
    finish(request, 404, "Not Found", "text/plain; charset=utf-8", policy_);
  } else {
    finish(request, 500, asset.error().text(), "text/plain; charset=utf-8", policy_);
  }
}

}  // namespace tessak::desktop
