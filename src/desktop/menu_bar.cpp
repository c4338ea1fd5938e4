/*
 * Turns the menu model into a GTK menu bar. Each submenu becomes a titled item that holds a menu,
 * and each entry becomes a label, a separator or a platform item, with its shortcut registered in
 * the caller's accelerator group. When an item is activated, its handler finds the item's identity
 * in data stored on the widget (a copied id string or the predefined item's number). It then calls
 * back through the `MenuActions` given at build time, inside `run_contained`. Building stops at
 * the first shortcut that cannot be resolved, and the bar built so far is released.
 */
#include "desktop/menu_bar.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "common/contained.hpp"

namespace tessak::desktop {
namespace {

// A null label leaves the item out of the menu altogether; a null accelerator gives it no
// shortcut.
struct PredefinedLook {
  const char* label = nullptr;  // nullptr: the platform has no such item
  const char* accelerator = nullptr;
};

// Labels and shortcuts as GTK programs show them. Editing keeps no menu shortcut: the web
// view handles Ctrl+Z/X/C/V/A itself in text fields, and the terminal panes need those keys.
// Hiding other applications has no meaning on this desktop.
PredefinedLook look_of(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::About: return {"About Tessak"};
    case PredefinedItem::Hide: return {"Hide Tessak"};
    case PredefinedItem::HideOthers: return {};
    case PredefinedItem::ShowAll: return {};
    case PredefinedItem::Quit: return {"Quit Tessak", "CmdOrCtrl+Q"};
    case PredefinedItem::Undo: return {"Undo"};
    case PredefinedItem::Redo: return {"Redo"};
    case PredefinedItem::Cut: return {"Cut"};
    case PredefinedItem::Copy: return {"Copy"};
    case PredefinedItem::Paste: return {"Paste"};
    case PredefinedItem::SelectAll: return {"Select All"};
    case PredefinedItem::Minimize: return {"Minimize"};
  }
  // A value that no case matches ends here and, having no label, is left out of the menu.
  return {};
}

// Fails when `resolve_accelerator` cannot read the text, or when GDK knows no key by that name
// (VoidSymbol or 0). Otherwise each flag adds one modifier to the mask, with Alt as GDK's Mod1.
Status add_accelerator(GtkWidget* item, GtkAccelGroup* accelerators, std::string_view text) {
  const auto accelerator = resolve_accelerator(text);
  if (!accelerator) return fail(AppError::other(fmt::format("invalid accelerator {}", text)));
  // Lowered so that a key name given in capitals binds the plain key; Shift is carried only by the
  // mask.
  const guint key = gdk_keyval_to_lower(gdk_keyval_from_name(accelerator->key.c_str()));
  if (key == GDK_KEY_VoidSymbol || key == 0)
    return fail(AppError::other(fmt::format("invalid accelerator {}", text)));
  int mods = 0;
  if (accelerator->ctrl) mods |= GDK_CONTROL_MASK;
  if (accelerator->shift) mods |= GDK_SHIFT_MASK;
  if (accelerator->alt) mods |= GDK_MOD1_MASK;
  if (accelerator->super) mods |= GDK_SUPER_MASK;
  // GTK_ACCEL_VISIBLE shows the shortcut beside the label, and pressing it emits the item's
  // "activate" signal.
  gtk_widget_add_accelerator(item, "activate", accelerators, key,
                             static_cast<GdkModifierType>(mods), GTK_ACCEL_VISIBLE);
  return {};
}

// `data` is the MenuActions given to build_menu_bar. The id is the copy attached to the widget, so
// it does not depend on the menu model staying alive.
void on_program_item(GtkMenuItem* item, gpointer data) {
  const auto* actions = static_cast<const MenuActions*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "tessak-item-id"));
  if (id && actions->program_item) run_contained("a menu item", [&] { actions->program_item(id); });
}

void on_predefined_item(GtkMenuItem* item, gpointer data) {
  const auto* actions = static_cast<const MenuActions*>(data);
  // The enum value was stored as a pointer-sized integer and is cast back here.
  const auto which = static_cast<PredefinedItem>(
      GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "tessak-predefined")));
  if (actions->predefined) run_contained("a menu item", [&] { actions->predefined(which); });
}

}  // namespace

Result<GtkWidget*> build_menu_bar(const std::vector<Submenu>& menu, GtkAccelGroup* accelerators,
                                  const MenuActions& actions) {
  GtkWidget* bar = gtk_menu_bar_new();
  // Sinks the floating reference, so this function owns the bar. `give_up` drops that reference on
  // failure; on success it passes to the caller.
  g_object_ref_sink(bar);
  auto give_up = [bar](AppError error) -> Result<GtkWidget*> {
    g_object_unref(bar);
    return fail(std::move(error));
  };

  for (const Submenu& submenu : menu) {
    // Plain labels: a mnemonic would take Alt+letter away from the terminal.
    GtkWidget* title = gtk_menu_item_new_with_label(submenu.title.c_str());
    GtkWidget* items = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(items), accelerators);
    // Starting true skips a separator at the top of a submenu and collapses a run of separators
    // into one.
    bool last_was_separator = true;

    for (const MenuItem& entry : submenu.items) {
      GtkWidget* item = nullptr;
      switch (entry.kind) {
        case MenuItem::Kind::Separator:
          if (last_was_separator) continue;
          item = gtk_separator_menu_item_new();
          break;
        case MenuItem::Kind::Program: {
          item = gtk_menu_item_new_with_label(entry.label.c_str());
          g_object_set_data_full(G_OBJECT(item), "tessak-item-id", g_strdup(entry.id.c_str()), g_free);
          g_signal_connect(item, "activate", G_CALLBACK(on_program_item),
                           const_cast<MenuActions*>(&actions));
          if (!entry.accelerator.empty()) {
            if (auto added = add_accelerator(item, accelerators, entry.accelerator); !added) {
              // The item has not been appended yet, so it is destroyed on its own.
              gtk_widget_destroy(item);
              return give_up(added.error());
            }
          }
          break;
        }
        case MenuItem::Kind::Predefined: {
          const PredefinedLook look = look_of(entry.predefined);
          // Skipping with `continue` leaves `last_was_separator` as it was, so separators on both
          // sides of a hidden item still collapse to one.
          if (!look.label) continue;
          item = gtk_menu_item_new_with_label(look.label);
          g_object_set_data(G_OBJECT(item), "tessak-predefined",
                            GINT_TO_POINTER(static_cast<int>(entry.predefined)));
          g_signal_connect(item, "activate", G_CALLBACK(on_predefined_item),
                           const_cast<MenuActions*>(&actions));
          if (look.accelerator) {
            if (auto added = add_accelerator(item, accelerators, look.accelerator); !added) {
              gtk_widget_destroy(item);
              return give_up(added.error());
            }
          }
          break;
        }
      }
      last_was_separator = entry.kind == MenuItem::Kind::Separator;
      gtk_menu_shell_append(GTK_MENU_SHELL(items), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
  }
  // The caller receives the reference taken by g_object_ref_sink.
  return bar;
}

}  // namespace tessak::desktop
