/*
 * Keeps the web view on the app's own scheme and host by answering every "decide-policy" signal.
 * Navigations to an app address are used, responses keep WebKit's default, and everything else is
 * ignored. A refused address the user clicked goes to `open_with_system` under the link-click
 * rules. The decision runs inside `run_contained`, and one that throws counts as a refusal.
 */
#include "desktop/navigation.hpp"

#include <string>

#include "common/contained.hpp"
#include "application/application_context.hpp"
#include "desktop/opener.hpp"

namespace tessak::desktop {
namespace {

gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  // FALSE lets WebKit apply its default handling to responses.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the web view's default

  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw_uri ? raw_uri : "";

  // A new-window request comes with a different decision type, so it is refused here even when it
  // points at an app address.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // Only a person's click hands an address over; a script cannot open one on its own.
  if (webkit_navigation_action_is_user_gesture(action)) {
    // `opener_uri` decides whether the address may be opened; the result is discarded.
    open_with_system(uri, OpenTarget::LinkClick, [](Status) {});
  }
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  gboolean handled = TRUE;
  // A decision that could not be made is a refusal.
  if (!run_contained("the navigation policy", [&] { handled = decide_policy(decision, type); })) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return handled;
}

}  // namespace

bool is_app_uri(std::string_view uri) {
  const std::string text(uri);
  // An address GLib cannot parse is not the app's.
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  // Scheme and host must match exactly, with no explicit port and no user info, so the app's host
  // with ":8080" added is refused.
  const bool own = scheme && host && std::string_view(scheme) == kAppScheme &&
                   std::string_view(host) == kAppHost && g_uri_get_port(parsed) == -1 &&
                   !g_uri_get_userinfo(parsed);
  g_uri_unref(parsed);
  return own;
}

void install_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace tessak::desktop
