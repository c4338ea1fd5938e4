// tessak-label: threaded

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using testing::TempDir;
using testing::TesthostProcess;

// Starts a testhost process in an isolated environment for each test and checks its menu handling:
// each of three program item names must be accepted with a null value and reach the page as a
// named event with a null payload. Other names, including a differently cased or hyphenated
// spelling of a program item, are accepted but send none of those events.
class TesthostMenu : public ::testing::Test {
 protected:
  TempDir dir_;
  TesthostProcess host_{testing::isolated_environment(dir_)};
};

TEST_F(TesthostMenu, ProgramItemsReachThePageAsEvents) {
  const std::pair<const char*, const char*> items[] = {
      {"new_terminal", "menu://new-terminal"},
      {"find", "menu://find"},
      {"close_tab", "menu://close-tab"},
  };
  for (const auto& [item, event] : items) {
    const auto reply = host_.menu(item);
    ASSERT_TRUE(reply.ok) << reply.raw;
    EXPECT_TRUE(reply.value.is_null());
    const auto payload = host_.wait_event(event);
    ASSERT_TRUE(payload) << item;
    EXPECT_TRUE(payload->is_null());
  }
}

TEST_F(TesthostMenu, OtherItemsSendNothing) {
  for (const char* item : {"about", "quit", "New_Terminal", "close-tab"}) EXPECT_TRUE(host_.menu(item).ok);
  // The host is ended before the event lists are checked, so no late event can still arrive after
  // the check.
  EXPECT_EQ(host_.finish(), 0);
  for (const char* event : {"menu://new-terminal", "menu://find", "menu://close-tab"})
    EXPECT_TRUE(host_.events_named(event).empty()) << event;
}

}  // namespace
}  // namespace tessak
