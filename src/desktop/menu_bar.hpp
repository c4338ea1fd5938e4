#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string_view>
#include <vector>

#include "application/menu.hpp"
#include "common/error.hpp"

namespace tessak::desktop {

struct MenuActions {
  std::function<void(std::string_view item_id)> program_item;
  std::function<void(PredefinedItem item)> predefined;
};

// Renders the menu model as a GTK menu bar whose accelerators live in `accelerators`.
// `actions` must outlive the menu bar.
Result<GtkWidget*> build_menu_bar(const std::vector<Submenu>& menu, GtkAccelGroup* accelerators,
                                  const MenuActions& actions);

}  // namespace tessak::desktop
