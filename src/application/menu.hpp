#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_sink.hpp"

namespace tessak {

// Items whose work the platform does itself; they never produce a menu event.
enum class PredefinedItem {
  About,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,
};

struct MenuItem {
  enum class Kind { Program, Predefined, Separator };

  Kind kind = Kind::Separator;
  std::string id;           // program items only
  std::string label;        // program items only; predefined items keep the platform's labels
  std::string accelerator;  // program items only, e.g. "CmdOrCtrl+T"
  PredefinedItem predefined = PredefinedItem::About;
};

struct Submenu {
  std::string title;
  std::vector<MenuItem> items;
};

// The menu bar, left to right. Built from constants; the window layer renders it.
std::vector<Submenu> build_app_menu();

// The page event that a chosen item stands for, or nothing for ids that are not the
// program's own (predefined items, unknown ids).
std::optional<std::string_view> menu_event_name(std::string_view item_id);

// Turns a chosen menu item into its page event (null payload); other ids are ignored.
void handle_menu_event(std::string_view item_id, EventSink& events);

// An accelerator resolved for the running platform. "CmdOrCtrl" is Ctrl+Shift on Linux so
// that Ctrl+T/W/F/C/V still reach the terminal panes.
struct Accelerator {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;  // the last part as written, e.g. "T"
};

std::optional<Accelerator> resolve_accelerator(std::string_view text);

}  // namespace tessak
