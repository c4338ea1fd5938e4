// tessak-label: threaded

// Sync runs of a team workspace that fail once they have taken the workspace folder the opening
// holds, each followed by an opening of the workspace again or a switch away and back: a run
// refused because another member's link stands at the workspace's `notes` folder used to keep
// a descriptor on the workspace folder open until the process ended, one more at every round,
// walking the program towards its descriptor limit.
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/team_notes_fixture.hpp"
#include "sync/test_relay.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using testing::TestRelay;

class FailedSyncDescriptors : public testing::TeamNotesFolder {
 protected:
  // The test host's open descriptors: all of them, and those on the workspace folder itself.
  struct Descriptors {
    std::size_t all = 0;
    std::size_t on_workspace = 0;
  };
  Descriptors descriptors() const {
    Descriptors counted;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(host_.pid()) + "/fd")) {
      ++counted.all;
      std::error_code unreadable;  // a descriptor closed meanwhile
      if (fs::read_symlink(entry.path(), unreadable) == root_) ++counted.on_workspace;
    }
    return counted;
  }

  testing::TesthostProcess::Reply sync() {
    return call("notebook_sync_run", {{"relayUrl", relay_.url()}, {"token", "secret-token"}});
  }

  // Another member moves the notes folder aside and puts a link of theirs at its name; the run is
  // refused; the folder comes back.
  void refused_run() {
    const auto aside = root_ / "notes.aside";
    fs::rename(notes(), aside);
    fs::create_directory_symlink(private_folder(), notes());
    ASSERT_EQ(::lchown(notes().c_str(), 65534, 65534), 0);
    EXPECT_EQ(sync().error(), refused_notes());
    fs::remove(notes());
    fs::rename(aside, notes());
  }

  // The run has opened the workspace and its notes folder and made its device when this
  // installation's notebook device id cannot be read: a folder stands where its file goes.
  void run_failing_on_device_id() {
    const auto record = dir_ / "data" / "Tessak" / "notebook-devices" / workspace_id_;
    fs::create_directories(record);
    const auto run = sync();
    EXPECT_NE(run.error().find("Is a directory"), std::string::npos) << run.raw;
    fs::remove(record);
  }

  void open_again() {
    const auto opened = call("workspace_open", {{"rootPath", root_.string()}});
    ASSERT_TRUE(opened.ok) << opened.raw;
  }
  void switch_away_and_back() {
    const auto away = call("workspace_switch", {{"workspaceId", "local-default"}});
    ASSERT_TRUE(away.ok) << away.raw;
    const auto back = call("workspace_switch", {{"workspaceId", workspace_id_}});
    ASSERT_TRUE(back.ok) << back.raw;
  }

  TestRelay relay_;
};

// Each way to a failed run and each way back to the workspace, for a few hundred rounds: the
// descriptors stay as many as after the first rounds, give or take a few the program opens and
// closes on its own.
TEST_F(FailedSyncDescriptors, StayFlatOverFailedRunsAndOpeningsAgain) {
  struct Case {
    const char* name;
    std::function<void()> failed_run;
    std::function<void()> back_to_workspace;
    int rounds;
  };
  const std::vector<Case> cases = {
      {"refused at the notes link, opened again", [this] { refused_run(); }, [this] { open_again(); }, 200},
      {"refused at the notes link, switched away and back", [this] { refused_run(); },
       [this] { switch_away_and_back(); }, 200},
      {"failed on the device id, opened again", [this] { run_failing_on_device_id(); }, [this] { open_again(); },
       100},
  };
  constexpr int kSettlingRounds = 3;
  constexpr std::size_t kSlack = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < kSettlingRounds; ++round) {
      c.failed_run();
      c.back_to_workspace();
    }
    const auto before = descriptors();
    for (int round = 0; round < c.rounds && !HasFatalFailure(); ++round) {
      c.failed_run();
      c.back_to_workspace();
    }
    const auto after = descriptors();
    EXPECT_LE(after.all, before.all + kSlack) << "before: " << before.all << ", after " << c.rounds << " rounds";
    EXPECT_LE(after.on_workspace, before.on_workspace)
        << "on the workspace folder before: " << before.on_workspace << ", after " << c.rounds << " rounds";
  }

  // The workspace still syncs.
  const auto run = sync();
  ASSERT_TRUE(run.ok) << run.raw;
  EXPECT_EQ(run.value["state"], "idle") << run.raw;
}

}  // namespace
}  // namespace tessak
