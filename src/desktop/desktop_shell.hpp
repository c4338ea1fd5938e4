#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "application/application_context.hpp"
#include "common/error.hpp"
#include "common/event_sink.hpp"
#include "desktop/asset_scheme.hpp"
#include "desktop/command_bridge.hpp"
#include "desktop/menu_bar.hpp"
#include "desktop/page_events.hpp"

namespace tessak::desktop {

// The desktop program's window: a GTK window with the application menu and a web view that
// shows the interface from the compiled-in files and talks to the back end through the
// command bridge. Made once at start-up and kept for the whole run.
class DesktopShell {
 public:
  // Issues the per-run bridge key. `commands` receives every command call from the page;
  // `events` is where the back end's events for the page arrive, from start-up on.
  DesktopShell(PageEventSink& events, CommandHandler commands);
  DesktopShell(const DesktopShell&) = delete;
  DesktopShell& operator=(const DesktopShell&) = delete;

  // Creates the window "main" with its web view, the app's scheme and the menu, and starts
  // loading the page. Fails when the display cannot be opened or the menu cannot be built.
  Status build(ApplicationContext context);

  // Runs the event loop; the process ends from inside it (Quit or closing the window).
  [[noreturn]] void run();

 private:
  bool handle_shell_call(CommandCall call);
  void on_predefined_item(PredefinedItem item);
  void start_dragging();
  void toggle_maximize();
  WebKitWebContext* make_web_context(bool automation);

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);

  std::string key_;
  CommandHandler commands_;
  PageEventSink& events_;
  MenuActions menu_actions_;
  std::unique_ptr<CommandBridge> bridge_;
  std::unique_ptr<AssetScheme> scheme_;
  ApplicationContext context_;

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace tessak::desktop
