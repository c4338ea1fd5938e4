/*
 * Builds and runs the desktop window: a GTK window holding the menu bar and a web view whose pages
 * load from the app's scheme and reach the back end through the command bridge. The constructor
 * issues the bridge key and the menu callbacks. build runs once, then run enters the GTK loop;
 * destroying the window or choosing Quit ends the process through _exit. Names with the shell
 * prefix land in handle_shell_call, which answers each known call through its reply sink, at once
 * or from a callback, and returns false only for unknown names.
 */
#include "desktop/desktop_shell.hpp"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "application/menu.hpp"
#include "desktop/bridge_script.hpp"
#include "desktop/clipboard.hpp"
#include "desktop/dialogs.hpp"
#include "desktop/gobject_ptr.hpp"
#include "desktop/json_text.hpp"
#include "desktop/navigation.hpp"
#include "desktop/opener.hpp"

namespace tessak::desktop {
namespace {

// Quitting ends the process at once: no clean-up runs, no event reaches the page, and
// terminal children lose their pseudo-terminals with the process.
[[noreturn]] void quit_now() { _exit(0); }

// The error text goes to the page as a JSON string, with the failure flag.
void reply_error(const ReplySink& reply, const AppError& error) {
  reply(false, json_string(error.text()));
}

// Parses without exceptions. On malformed or non-object JSON it answers the page itself, so
// callers just return true, since the call counts as handled.
std::optional<nlohmann::json> parse_args(const CommandCall& call) {
  auto args = nlohmann::json::parse(call.args_json, nullptr, false);
  if (args.is_discarded() || !args.is_object()) {
    reply_error(call.reply, AppError::other(fmt::format("invalid args for {}", call.name)));
    return std::nullopt;
  }
  return args;
}

std::string app_uri(std::string_view page) {
  return fmt::format("{}://{}/{}", kAppScheme, kAppHost, page);
}

// WebKitWebDriver starts the program with this variable set; only then may automation
// drive the web view.
bool started_by_webdriver() { return std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr; }

// For a base of /data this gives /data/tessak-webview.
std::string data_dir(const char* base) { return fmt::format("{}/tessak-webview", base); }

}  // namespace

// The menu callbacks capture this, so the shell must stay where it was built; the class can be
// neither copied nor moved.
DesktopShell::DesktopShell(PageEventSink& events, CommandHandler commands)
    : key_(generate_bridge_key()), commands_(std::move(commands)), events_(events) {
  menu_actions_.program_item = [this](std::string_view id) { handle_menu_event(id, events_); };
  menu_actions_.predefined = [this](PredefinedItem item) { on_predefined_item(item); };
}

WebKitWebContext* DesktopShell::make_web_context(bool automation) {
  // The page's storage lives beside, not inside, the application-data folder, which backups
  // walk.
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir(g_get_user_data_dir()).c_str(), "base-cache-directory",
      data_dir(g_get_user_cache_dir()).c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data.get());
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // scheme_ is used here, so build must create it before calling this method.
  scheme_->install(context);
  if (automation) {
    // Automation is allowed only when started_by_webdriver said so; the signal hands each new
    // session to on_automation_started.
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(&DesktopShell::on_automation_started), this);
  }
  return context;
}

void DesktopShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                         gpointer data) {
  auto* self = static_cast<DesktopShell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->context_.product_name.c_str());
  webkit_application_info_set_version(info, TESSAK_VERSION_MAJOR, TESSAK_VERSION_MINOR,
                                      TESSAK_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Whenever the session asks for a web view, it gets the window's existing view, passed as the
  // signal data.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) -> WebKitWebView* {
                     return WEBKIT_WEB_VIEW(view);
                   }),
                   self->view_);
}

Status DesktopShell::build(ApplicationContext context) {
  context_ = std::move(context);
  // No GTK call may come before this; without a display, build fails before anything is created.
  if (!gtk_init_check(nullptr, nullptr)) return fail(AppError::other("cannot open display"));
  g_set_application_name(context_.product_name.c_str());
  // F10 would otherwise open the menu bar instead of reaching the terminal.
  g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", nullptr, nullptr);

  const bool automation = started_by_webdriver();
  // The scheme must exist before make_web_context installs it, and the bridge must exist before it
  // is installed on the content manager below.
  scheme_ = std::make_unique<AssetScheme>(context_.assets, context_.content_security_policy);
  bridge_ = std::make_unique<CommandBridge>(
      key_, commands_, [this](CommandCall call) { return handle_shell_call(std::move(call)); });

  GObjectPtr<WebKitWebContext> web_context(make_web_context(automation));
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const std::string script = bridge_script(key_);
  // The script goes only into top-level documents whose URL uses the app's scheme, at document
  // start so it runs before page scripts. The allow list is a null-terminated array.
  const std::string allowed = fmt::format("{}://*/*", kAppScheme);
  const char* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      allow_list, nullptr);
  webkit_user_content_manager_add_script(content.get(), user_script);
  webkit_user_script_unref(user_script);
  // Installed on the content manager before the view exists and before any page loads.
  bridge_->install(content.get());

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                       "user-content-manager", content.get(),
                                       "is-controlled-by-automation", automation ? TRUE : FALSE,
                                       nullptr));
  install_navigation_policy(view_);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_role(window, context_.window.label.c_str());
  gtk_window_set_title(window, context_.window.title.c_str());
  gtk_window_set_default_size(window, context_.window.width, context_.window.height);
  GdkGeometry limits{};
  limits.min_width = context_.window.min_width;
  limits.min_height = context_.window.min_height;
  // Only the minimum size is enforced; the default size above still lets the window grow or shrink
  // down to it.
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  install_script_dialogs(view_, window);

  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(window, accelerators);
  // The window now holds the group, so dropping this reference leaves the pointer valid for
  // build_menu_bar.
  g_object_unref(accelerators);
  auto menu_bar = build_menu_bar(build_app_menu(), accelerators, menu_actions_);
  if (!menu_bar) {
    // The window's destroy handler is not connected yet, so destroying the window here does not
    // end the process.
    gtk_widget_destroy(window_);
    return fail(menu_bar.error());
  }

  GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(layout), *menu_bar, FALSE, FALSE, 0);
  // The box now keeps the menu bar alive, so the reference returned by build_menu_bar is dropped.
  g_object_unref(*menu_bar);
  gtk_box_pack_start(GTK_BOX(layout), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), layout);

  // The page may ask to close its window (and automation does at the end of a session).
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
  // Destroying the window, whether from the close signal or the window manager, ends the process
  // at once.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { quit_now(); }), nullptr);

  // Attached before the first load, so events sent from start-up on can reach the page.
  events_.attach(view_);
  webkit_web_view_load_uri(view_, app_uri(context_.window.page).c_str());
  gtk_widget_show_all(window_);
  // Focus starts in the web view, so keys reach the page rather than the menu bar.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return {};
}

void DesktopShell::run() {
  // The destroy handler exits from inside the loop; quit_now covers the loop returning any other
  // way.
  gtk_main();
  quit_now();
}

void DesktopShell::on_predefined_item(PredefinedItem item) {
  GtkWindow* window = GTK_WINDOW(window_);
  switch (item) {
    case PredefinedItem::About:
      gtk_show_about_dialog(window, "program-name", context_.product_name.c_str(), "version",
                            context_.version.c_str(), "comments",
                            std::string(kProductTagline).c_str(), nullptr);
      return;
    case PredefinedItem::Hide:
    case PredefinedItem::Minimize:
      // Hide and Minimize both iconify the window.
      gtk_window_iconify(window);
      return;
    case PredefinedItem::HideOthers:
    case PredefinedItem::ShowAll:
      // HideOthers and ShowAll return without doing anything.
      return;
    case PredefinedItem::Quit:
      // quit_now does not return, so control never falls through into Undo.
      quit_now();
    case PredefinedItem::Undo:
      // Editing commands act on whatever the web view has focused or selected.
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_UNDO);
      return;
    case PredefinedItem::Redo:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_REDO);
      return;
    case PredefinedItem::Cut:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_CUT);
      return;
    case PredefinedItem::Copy:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_COPY);
      return;
    case PredefinedItem::Paste:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_PASTE);
      return;
    case PredefinedItem::SelectAll:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_SELECT_ALL);
      return;
  }
}

bool DesktopShell::handle_shell_call(CommandCall call) {
  // Strips the prefix; for example, plugin:dialog|open becomes dialog|open.
  const std::string_view name = std::string_view(call.name).substr(kShellCallPrefix.size());
  if (name == "dialog|open" || name == "dialog|save") {
    const auto args = parse_args(call);
    if (!args) return true;
    auto options = picker_options_from_json(*args);
    if (!options) {
      reply_error(call.reply, options.error());
      return true;
    }
    // Only an open with multiple set answers with a JSON array. A save or a single open answers
    // with the first path as a JSON string, and a cancelled picker answers with null.
    const bool as_list = name == "dialog|open" && options->multiple;
    show_file_picker(GTK_WINDOW(window_), name == "dialog|save" ? PickerKind::Save : PickerKind::Open,
                     *options, [reply = call.reply, as_list](std::optional<std::vector<std::string>> paths) {
                       // chosen_paths never gives an empty list, so front() always has an element
                       // here.
                       if (!paths) return reply(true, "null");
                       reply(true, as_list ? compact_json(nlohmann::json(*paths)) : json_string(paths->front()));
                     });
    return true;
  }
  if (name == "opener|open") {
    const auto args = parse_args(call);
    if (!args) return true;
    const auto target = args->find("target");
    if (target == args->end() || !target->is_string()) {
      reply_error(call.reply, AppError::other("opener needs a target"));
      return true;
    }
    // The reply waits for the opener's status instead of being sent here.
    open_with_system(target->get<std::string>(), OpenTarget::PageOpener,
                     [reply = call.reply](Status status) {
                       if (status) reply(true, "null");
                       else reply_error(reply, status.error());
                     });
    return true;
  }
  if (name == "clipboard|clear_later") {
    const auto args = parse_args(call);
    if (!args) return true;
    auto request = clipboard_clear_from_json(*args);
    if (!request) {
      reply_error(call.reply, request.error());
      return true;
    }
    clear_clipboard_later(std::move(*request));
    // Answered right away; the clear itself happens after the wait, with no further reply.
    call.reply(true, "null");
    return true;
  }
  if (name == "clipboard|read_text") {
    // Takes no arguments; the page gets the text as a JSON string, or null when there is none.
    read_clipboard_text([reply = call.reply](std::optional<std::string> text) {
      reply(true, text ? json_string(*text) : "null");
    });
    return true;
  }
  if (name == "window|start_dragging") {
    // Answered without waiting, even when start_dragging ends up doing nothing.
    start_dragging();
    call.reply(true, "null");
    return true;
  }
  if (name == "window|toggle_maximize") {
    toggle_maximize();
    call.reply(true, "null");
    return true;
  }
  return false;
}

void DesktopShell::start_dragging() {
  GdkWindow* surface = gtk_widget_get_window(window_);
  if (!surface) return;
  // Reads the default seat's pointer to check that button 1 is still held.
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(window_)));
  GdkModifierType buttons{};
  gdk_device_get_state(pointer, surface, nullptr, &buttons);
  // The call arrives after the press; when the button is already up there is nothing to drag.
  if (!(buttons & GDK_BUTTON1_MASK)) return;
  gint x = 0;
  gint y = 0;
  // A null screen argument asks for root coordinates, which are what the window move starts from.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
}

void DesktopShell::toggle_maximize() {
  GtkWindow* window = GTK_WINDOW(window_);
  if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
  else gtk_window_maximize(window);
}

}  // namespace tessak::desktop
