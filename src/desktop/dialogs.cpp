/*
 * Reads the page's file-picker options and shows GTK's native file chooser, and answers the page's
 * alert and confirm dialogs with GTK message boxes. picker_options_from_json turns JSON into
 * PickerOptions. show_file_picker sets up a chooser and gives a heap PickerState to the response
 * signal, where on_picker_response reports the chosen paths and frees both the state and the
 * chooser. Script dialogs work the same way: on_script_dialog takes a reference and shows a box,
 * and on_message_response answers, closes and releases it.
 */
#include "desktop/dialogs.hpp"

#include <memory>

#include "common/contained.hpp"
#include "desktop/gobject_ptr.hpp"

namespace tessak::desktop {
namespace {

// A missing or null key gives an empty string; any other non-string value is an error naming the
// key.
Result<std::string> optional_text(const nlohmann::json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::string();
  if (!it->is_string()) return fail(AppError::other(std::string("invalid value for ") + key));
  return it->get<std::string>();
}

// Missing or null filters give an empty list. Each entry must be an object whose optional name is
// text and whose optional extensions are an array of strings. The first bad entry fails the whole
// list.
Result<std::vector<FileFilter>> filters_from_json(const nlohmann::json& args) {
  std::vector<FileFilter> filters;
  const auto it = args.find("filters");
  if (it == args.end() || it->is_null()) return filters;
  if (!it->is_array()) return fail(AppError::other("invalid value for filters"));
  for (const auto& item : *it) {
    if (!item.is_object()) return fail(AppError::other("invalid value for filters"));
    FileFilter filter;
    filter.name = TRY(optional_text(item, "name"));
    const auto extensions = item.find("extensions");
    if (extensions != item.end() && !extensions->is_null()) {
      if (!extensions->is_array()) return fail(AppError::other("invalid value for extensions"));
      for (const auto& extension : *extensions) {
        if (!extension.is_string()) return fail(AppError::other("invalid value for extensions"));
        filter.extensions.push_back(extension.get<std::string>());
      }
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Lives from show_file_picker until the response, and holds the chooser's reference and the page's
// callback.
struct PickerState {
  GtkFileChooserNative* chooser;
  std::function<void(std::optional<std::vector<std::string>>)> done;
};

// Any response but accept, such as cancel or closing the chooser, gives nothing. So does an accept
// with no usable path, so a list that is present always has at least one path.
std::optional<std::vector<std::string>> chosen_paths(GtkNativeDialog* dialog, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  // Freed whole however the copying ends.
  const auto free_paths = [](GSList* paths) { g_slist_free_full(paths, g_free); };
  const std::unique_ptr<GSList, decltype(free_paths)> paths(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)),
                                                            free_paths);
  std::vector<std::string> list;
  for (GSList* item = paths.get(); item != nullptr; item = item->next) {
    if (item->data) list.emplace_back(static_cast<const char*>(item->data));
  }
  if (list.empty()) return std::nullopt;
  return list;
}

void on_picker_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Frees the state when this returns, whether or not done threw.
  std::unique_ptr<PickerState> state(static_cast<PickerState*>(data));
  // The copies of the chosen paths allocate too: all of it stays above the GTK frame.
  run_contained("a picker", [&] { state->done(chosen_paths(dialog, response)); });
  // Drops the reference from gtk_file_chooser_native_new, taken when the picker was shown.
  g_object_unref(state->chooser);
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* script_dialog = static_cast<WebKitScriptDialog*>(data);
  // Only a confirm box has an answer to record; OK confirms, while Cancel or closing the box does
  // not.
  if (webkit_script_dialog_get_dialog_type(script_dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_OK);
  webkit_script_dialog_close(script_dialog);
  // Releases the reference taken in on_script_dialog.
  webkit_script_dialog_unref(script_dialog);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* script_dialog, gpointer parent) {
  const auto type = webkit_script_dialog_get_dialog_type(script_dialog);
  // Prompts and other dialog types return FALSE, which leaves them to the web view's default
  // handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  // The message goes through %s, so it is never read as a format string.
  GtkWidget* box = gtk_message_dialog_new(
      GTK_WINDOW(parent), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
      webkit_script_dialog_get_message(script_dialog));
  gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(GTK_WINDOW(parent)));
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  // Answered later, from the box's response, so the main loop keeps running meanwhile.
  webkit_script_dialog_ref(script_dialog);
  g_signal_connect(box, "response", G_CALLBACK(on_message_response), script_dialog);
  gtk_widget_show(box);
  return TRUE;
}

}  // namespace

Result<PickerOptions> picker_options_from_json(const nlohmann::json& args) {
  PickerOptions options;
  // Null options leave every field at PickerOptions' defaults.
  if (args.is_null()) return options;
  if (!args.is_object()) return fail(AppError::other("invalid picker options"));
  options.title = TRY(optional_text(args, "title"));
  options.default_path = TRY(optional_text(args, "defaultPath"));
  options.filters = TRY(filters_from_json(args));
  // directory and multiple may each be missing or null, which keeps the default, or a boolean; any
  // other value fails.
  for (const auto& [key, flag] : {std::pair{"directory", &options.directory}, std::pair{"multiple", &options.multiple}}) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) continue;
    if (!it->is_boolean()) return fail(AppError::other(std::string("invalid value for ") + key));
    *flag = it->get<bool>();
  }
  return options;
}

void show_file_picker(GtkWindow* parent, PickerKind kind, const PickerOptions& options,
                      std::function<void(std::optional<std::vector<std::string>>)> done) {
  const GtkFileChooserAction action =
      kind == PickerKind::Save
          ? GTK_FILE_CHOOSER_ACTION_SAVE
          : (options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      options.title.empty() ? nullptr : options.title.c_str(), parent, action,
      kind == PickerKind::Save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // Multiple selection is allowed only when opening files, never for folders or a save.
  gtk_file_chooser_set_select_multiple(file_chooser,
                                       kind == PickerKind::Open && !options.directory && options.multiple);
  if (kind == PickerKind::Open && options.directory)
    gtk_file_chooser_set_create_folders(file_chooser, TRUE);
  if (kind == PickerKind::Save) {
    gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
    gtk_file_chooser_set_create_folders(file_chooser, TRUE);
  }

  for (const FileFilter& filter : options.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      // An extension txt becomes the pattern *.txt; a lone * matches every file.
      const std::string pattern = extension == "*" ? "*" : "*." + extension;
      gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(file_chooser, gtk_filter);  // takes the floating reference
  }

  if (!options.default_path.empty()) {
    const char* path = options.default_path.c_str();
    // An existing folder opens the chooser there, for either kind.
    if (g_file_test(path, G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(file_chooser, path);
    } else if (kind == PickerKind::Save) {
      // A suggested name, with or without the folder to suggest it in.
      if (g_path_is_absolute(path)) {
        // For example, /a/b.txt opens /a with the name b.txt, while a relative b.txt only suggests
        // the name.
        GCharPtr folder(g_path_get_dirname(path));
        gtk_file_chooser_set_current_folder(file_chooser, folder.get());
      }
      GCharPtr name(g_path_get_basename(path));
      gtk_file_chooser_set_current_name(file_chooser, name.get());
    } else if (g_path_is_absolute(path)) {
      // An open selects an absolute file path; a relative one is ignored.
      gtk_file_chooser_set_filename(file_chooser, path);
    }
  }

  // Ownership passes to on_picker_response, which frees the state and the chooser once the
  // response arrives.
  auto* state = new PickerState{chooser, std::move(done)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_picker_response), state);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void install_script_dialogs(WebKitWebView* view, GtkWindow* parent) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), parent);
}

}  // namespace tessak::desktop
