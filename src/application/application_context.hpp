#pragma once

#include <span>
#include <string>
#include <string_view>

#include "application/asset_table.hpp"

namespace tessak {

inline constexpr std::string_view kProductName = "Tessak";
inline constexpr std::string_view kProductTagline = "The workbench for people who run infrastructure";
inline constexpr std::string_view kBundleIdentifier = "com.tessak.desktop";

// The scheme that serves the interface's files; the page's origin is "tessak://localhost".
inline constexpr std::string_view kAppScheme = "tessak";
inline constexpr std::string_view kAppHost = "localhost";

// The policy repeated in the entry page's meta element.
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; img-src 'self' data: https:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:;";

struct WindowConfig {
  std::string label;
  std::string page;  // path of the entry page inside the app's scheme
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// What the window is made from; built from constants once, before the window opens.
struct ApplicationContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  // The policy sent with every served file: the page's own plus the connect-src that the
  // bridge needs (it talks to the program through the web view's message handlers, which the
  // policy does not govern, so 'self' is all it asks for).
  std::string content_security_policy;
  AssetTable assets;
};

ApplicationContext build_application_context();

// The interface files compiled into the program; empty in programs built without the
// interface (the test host, the unit tests).
std::span<const AssetEntry> embedded_assets();

}  // namespace tessak
