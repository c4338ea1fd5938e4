#include "application/application_context.hpp"

#include <fmt/format.h>

namespace tessak {

// The desktop program links a generated definition of its own; this one stands in for
// programs that do not carry the interface.
[[gnu::weak]] std::span<const AssetEntry> embedded_assets() { return {}; }

ApplicationContext build_application_context() {
  return ApplicationContext{
      .product_name = std::string(kProductName),
      .version = TESSAK_VERSION,
      .identifier = std::string(kBundleIdentifier),
      .window =
          {
              .label = "main",
              .page = "index.html",
              .title = std::string(kProductName),
              .width = 1280,
              .height = 820,
              .min_width = 940,
              .min_height = 600,
          },
      .content_security_policy = fmt::format("{} connect-src 'self'", kPagePolicy),
      .assets = AssetTable(embedded_assets()),
  };
}

}  // namespace tessak
