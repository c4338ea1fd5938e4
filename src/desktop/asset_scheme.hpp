#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "application/asset_table.hpp"

namespace tessak::desktop {

// Serves the interface's files from the compiled-in table on the app's scheme, each with its
// content type and the page security policy. Only the app's own host is served.
class AssetScheme {
 public:
  AssetScheme(AssetTable assets, std::string content_security_policy);
  AssetScheme(const AssetScheme&) = delete;
  AssetScheme& operator=(const AssetScheme&) = delete;

  void install(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request) const;

  AssetTable assets_;
  std::string policy_;
};

}  // namespace tessak::desktop
