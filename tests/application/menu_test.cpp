/*
 * Checks the application menu three ways: the submenus and items that build_app_menu returns, the
 * events that handle_menu_event sends to a sink for each menu id, and how resolve_accelerator
 * splits accelerator text into modifier flags and a key.
 */
#include "application/menu.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tessak {
namespace {

// Keeps every emitted name and payload in arrival order, and the mutex serialises concurrent emit
// calls.
class RecordingSink final : public EventSink {
 public:
  void emit(std::string name, nlohmann::ordered_json payload) override {
    std::lock_guard lock(mutex_);
    events.emplace_back(std::move(name), std::move(payload));
  }
  std::vector<std::pair<std::string, nlohmann::ordered_json>> events;

 private:
  std::mutex mutex_;
};

// Flattens an item to one string, so that a single vector comparison checks kinds, order, ids,
// labels and accelerators. Examples are "find|Find…|CmdOrCtrl+F" for a program item and
// predefined:N, with the enum's integer, for a built-in one.
std::string describe(const MenuItem& item) {
  switch (item.kind) {
    case MenuItem::Kind::Separator: return "-";
    case MenuItem::Kind::Program: return item.id + "|" + item.label + "|" + item.accelerator;
    case MenuItem::Kind::Predefined: return "predefined:" + std::to_string(static_cast<int>(item.predefined));
  }
  return "?";
}

std::string predefined(PredefinedItem item) { return "predefined:" + std::to_string(static_cast<int>(item)); }

TEST(AppMenu, HasFourSubmenusWithTheirItemsInOrder) {
  const auto menu = build_app_menu();
  std::vector<std::pair<std::string, std::vector<std::string>>> actual;
  for (const auto& submenu : menu) {
    std::vector<std::string> items;
    for (const auto& item : submenu.items) items.push_back(describe(item));
    actual.emplace_back(submenu.title, items);
  }
  using P = PredefinedItem;
  // Only the Terminal submenu holds program items, and their ids are the ones handle_menu_event
  // answers.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
      {"Tessak",
       {predefined(P::About), "-", predefined(P::Hide), predefined(P::HideOthers),
        predefined(P::ShowAll), "-", predefined(P::Quit)}},
      {"Edit",
       {predefined(P::Undo), predefined(P::Redo), "-", predefined(P::Cut), predefined(P::Copy),
        predefined(P::Paste), predefined(P::SelectAll)}},
      {"Terminal",
       {"new_terminal|New Terminal|CmdOrCtrl+T", "find|Find\u2026|CmdOrCtrl+F", "-",
        "close_tab|Close Tab|CmdOrCtrl+W"}},
      {"Window", {predefined(P::Minimize)}},
  };
  EXPECT_EQ(actual, expected);
}

TEST(AppMenu, ProgramItemsEmitOneEventWithNullPayload) {
  const std::pair<const char*, const char*> cases[] = {
      {"new_terminal", "menu://new-terminal"},
      {"find", "menu://find"},
      {"close_tab", "menu://close-tab"},
  };
  for (const auto& [id, event] : cases) {
    RecordingSink sink;
    handle_menu_event(id, sink);
    ASSERT_EQ(sink.events.size(), 1u) << id;
    EXPECT_EQ(sink.events[0].first, event);
    EXPECT_TRUE(sink.events[0].second.is_null());
  }
}

// Matching is exact: other letter case, hyphens, a trailing space, the empty id and predefined
// item names all emit nothing.
TEST(AppMenu, OtherIdsEmitNothing) {
  for (const char* id : {"", "New_Terminal", "FIND", "close-tab", "new-terminal", "quit", "about",
                         "copy", "find "}) {
    RecordingSink sink;
    handle_menu_event(id, sink);
    EXPECT_TRUE(sink.events.empty()) << id;
  }
}

// CmdOrCtrl and CommandOrControl set ctrl and shift together, while plain Ctrl sets only ctrl. In
// "Shift++" the final plus is the key itself.
TEST(AppMenu, CmdOrCtrlIsCtrlShiftHere) {
  struct Case {
    const char* text;
    bool ctrl, shift, alt, super;
    const char* key;
  };
  const Case cases[] = {
      {"CmdOrCtrl+T", true, true, false, false, "T"},
      {"CommandOrControl+F", true, true, false, false, "F"},
      {"Ctrl+Alt+Delete", true, false, true, false, "Delete"},
      {"Shift++", false, true, false, false, "+"},
      {"Super+W", false, false, false, true, "W"},
  };
  for (const auto& c : cases) {
    const auto accelerator = resolve_accelerator(c.text);
    ASSERT_TRUE(accelerator) << c.text;
    EXPECT_EQ(accelerator->ctrl, c.ctrl) << c.text;
    EXPECT_EQ(accelerator->shift, c.shift) << c.text;
    EXPECT_EQ(accelerator->alt, c.alt) << c.text;
    EXPECT_EQ(accelerator->super, c.super) << c.text;
    EXPECT_EQ(accelerator->key, c.key) << c.text;
  }
  // Empty text, a missing key and an unknown modifier all resolve to nothing.
  for (const char* bad : {"", "CmdOrCtrl+", "Hyper+T"}) EXPECT_FALSE(resolve_accelerator(bad)) << bad;
}

}  // namespace
}  // namespace tessak
