/*
 * Builds the menu bar as plain data, maps the program's own item ids to page events, and parses
 * accelerator text into modifier flags plus a key. Predefined items carry only their kind, while
 * program items carry an id that menu_event_name looks up in kMenuEvents, so the ids in
 * build_app_menu and that table must agree.
 */
#include "application/menu.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tessak {
namespace {

MenuItem program_item(std::string id, std::string label, std::string accelerator) {
  return {MenuItem::Kind::Program, std::move(id), std::move(label), std::move(accelerator)};
}

MenuItem predefined(PredefinedItem item) {
  MenuItem result;
  result.kind = MenuItem::Kind::Predefined;
  result.predefined = item;
  return result;
}

// A value-initialised MenuItem is a separator, because kind defaults to Separator.
MenuItem separator() { return {}; }

// Maps item ids to page event names. The match is exact and case-sensitive, so each id here must
// equal a program_item id.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kMenuEvents{{
    {"new_terminal", "menu://new-terminal"},
    {"close_tab", "menu://close-tab"},
    {"find", "menu://find"},
}};

// When the sizes differ, this returns false without scanning. Each char is cast to unsigned char
// before std::tolower, which is undefined for negative values other than EOF.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::vector<Submenu> build_app_menu() {
  MenuItem new_terminal = program_item("new_terminal", "New Terminal", "CmdOrCtrl+T");
  MenuItem find = program_item("find", "Find\u2026", "CmdOrCtrl+F");
  MenuItem close_tab = program_item("close_tab", "Close Tab", "CmdOrCtrl+W");

  return {
      {"Tessak",
       {predefined(PredefinedItem::About), separator(), predefined(PredefinedItem::Hide),
        predefined(PredefinedItem::HideOthers), predefined(PredefinedItem::ShowAll), separator(),
        predefined(PredefinedItem::Quit)}},
      {"Edit",
       {predefined(PredefinedItem::Undo), predefined(PredefinedItem::Redo), separator(),
        predefined(PredefinedItem::Cut), predefined(PredefinedItem::Copy),
        predefined(PredefinedItem::Paste), predefined(PredefinedItem::SelectAll)}},
      {"Terminal", {std::move(new_terminal), std::move(find), separator(), std::move(close_tab)}},
      {"Window", {predefined(PredefinedItem::Minimize)}},
  };
}

std::optional<std::string_view> menu_event_name(std::string_view item_id) {
  for (const auto& [id, event] : kMenuEvents) {
    if (id == item_id) return event;
  }
  return std::nullopt;
}

void handle_menu_event(std::string_view item_id, EventSink& events) {
  if (auto name = menu_event_name(item_id)) events.emit(std::string(*name), nullptr);
}

std::optional<Accelerator> resolve_accelerator(std::string_view text) {
  Accelerator result;
  // Each pass peels one modifier off the front. For "CmdOrCtrl+T", '+' at 9 gives "CmdOrCtrl" and
  // leaves "T", which has no '+' from index 1, so "T" is the key. For "Ctrl++", the second pass
  // sees "+" alone and keeps it as the key.
  while (true) {
    const auto plus = text.find('+', 1);  // a lone "+" key is the last part, not a separator
    if (plus == std::string_view::npos) break;
    const std::string_view part = text.substr(0, plus);
    text.remove_prefix(plus + 1);
    if (equals_ignoring_case(part, "CmdOrCtrl") || equals_ignoring_case(part, "CommandOrControl")) {
      result.ctrl = true;
      result.shift = true;
    } else if (equals_ignoring_case(part, "Ctrl") || equals_ignoring_case(part, "Control")) {
      result.ctrl = true;
    } else if (equals_ignoring_case(part, "Shift")) {
      result.shift = true;
    } else if (equals_ignoring_case(part, "Alt") || equals_ignoring_case(part, "Option")) {
      result.alt = true;
    } else if (equals_ignoring_case(part, "Super") || equals_ignoring_case(part, "Cmd") ||
               equals_ignoring_case(part, "Command") || equals_ignoring_case(part, "Meta")) {
      result.super = true;
    } else {
      // An unknown modifier rejects the whole text. A repeated modifier only sets its flag again.
      return std::nullopt;
    }
  }
  // "Ctrl+" or empty text leaves no key.
  if (text.empty()) return std::nullopt;
  result.key = std::string(text);
  return result;
}

}  // namespace tessak
