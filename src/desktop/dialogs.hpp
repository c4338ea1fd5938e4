#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/error.hpp"

namespace tessak::desktop {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct PickerOptions {
  std::string title;
  bool directory = false;             // open: pick a folder instead of a file
  bool multiple = false;              // open: several files may be chosen at once
  std::vector<FileFilter> filters;
  std::string default_path;           // save: the suggested name, or a full path
};

// Reads the page's picker options ({title, directory, multiple, filters: [{name, extensions}],
// defaultPath}); absent keys keep their defaults.
Result<PickerOptions> picker_options_from_json(const nlohmann::json& args);

enum class PickerKind { Open, Save };

// Shows the platform's file chooser for `parent`; `done` receives the chosen paths (one
// unless `multiple` was asked for), or nothing when the user cancelled.
void show_file_picker(GtkWindow* parent, PickerKind kind, const PickerOptions& options,
                      std::function<void(std::optional<std::vector<std::string>>)> done);

// The page's alert and confirm boxes become native message boxes; other script dialogs keep
// the web view's own.
void install_script_dialogs(WebKitWebView* view, GtkWindow* parent);

}  // namespace tessak::desktop
