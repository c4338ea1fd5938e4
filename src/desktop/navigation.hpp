#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace tessak::desktop {

// Whether `uri` is inside the app's own scheme and host.
bool is_app_uri(std::string_view uri);

// The web view navigates only inside the app's scheme. Every other navigation and every new
// window is refused; when the user clicked a web, mail or telephone link, its address goes to
// the system's handler instead.
void install_navigation_policy(WebKitWebView* view);

}  // namespace tessak::desktop
