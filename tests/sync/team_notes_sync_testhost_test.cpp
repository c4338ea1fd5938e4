// tessak-label: threaded

// The notebook sync of a team workspace whose `notes` folder another member keeps exchanging with
// a link of theirs to a private folder of the owner's, against the loopback test relay. A run
// opens the notes folder once and writes every pulled file below it, and the push sends only what
// the snapshots recorded of the workspace. The pull used to look the folder up by name again:
// another device's notes landed in the private folder (counted as applied, so never fetched
// again), and a pulled change named like a private file took its place.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/team_notes_fixture.hpp"
#include "common/files.hpp"
#include "common/root_folder.hpp"
#include "common/rooted_files.hpp"
#include "support/swapping_member.hpp"
#include "sync/test_relay.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using testing::SwappingMember;
using testing::TestRelay;

class TeamNotesSync : public testing::TeamNotesFolder {
 protected:
  testing::TesthostProcess::Reply sync() {
    return call("notebook_sync_run", {{"relayUrl", relay_.url()}, {"token", "secret-token"}});
  }

  // This installation starts over as another device of the workspace: no log, no markers and a
  // notebook device id of its own, so that its next run pulls every change the relay holds.
  // Nothing of it lies in the notes folder.
  void become_another_device() {
    fs::remove_all(notebook());
    const auto data = dir_ / "data" / "Tessak";
    fs::remove(data / "notebook-devices" / workspace_id_);
    fs::remove(data / "notebook-devices" / (workspace_id_ + ".sync-state.json"));
    fs::remove_all(data / "notebook-logs");
  }

  // The files below a folder opened before the member came, read from it whatever its name leads
  // to meanwhile: relative path → text.
  static std::map<std::string, std::string> files_in(const RootFolder& folder, const fs::path& below = {}) {
    std::map<std::string, std::string> files;
    for (const auto& entry : list_below(folder, below).value().value_or(std::vector<RootedEntry>{})) {
      const auto relative = below / entry.name;
      if (entry.type == RootedEntryType::Folder) files.merge(files_in(folder, relative));
      else files[relative.string()] = read_file_below(folder, relative).value().value_or("<not a file>");
    }
    return files;
  }
  static void remove_files(const RootFolder& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [relative, text] : files) ASSERT_TRUE(remove_below(folder, relative)) << relative;
  }

  TestRelay relay_;
};

TEST_F(TeamNotesSync, APushAfterSnapshotsCarriesNothingPrivate) {
  std::map<std::string, std::string> shared;
  for (int n = 0; n < 5; ++n) shared["n-" + std::to_string(n) + ".md"] = "shared note " + std::to_string(n);
  shared["attachments/pic.png"] = "shared picture";
  for (const auto& [path, text] : shared) put_note(path, text);
  for (const std::string path : {"n-0.md", "secret.md", "attachments/secret.png"}) put_private(path);
  const auto before = private_picture();

  {
    SwappingMember member(notes(), private_folder());
    const auto deadline = std::chrono::steady_clock::now() + kLoopTime;
    for (int round = 0; round < 120 && std::chrono::steady_clock::now() < deadline; ++round) {
      const auto snapshot = call("notebook_snapshot", {{"root", notes().string()}});
      if (!snapshot.ok) {
        EXPECT_EQ(snapshot.error(), refused_notes());
      }
      if (round % 5 != 4) continue;
      const auto run = sync();
      if (!run.ok) {
        EXPECT_EQ(run.error(), refused_notes());
        continue;
      }
      EXPECT_EQ(run.value["state"], "idle") << run.raw;
    }
    member.stop();
    EXPECT_GT(member.exchanges(), 0);
  }
  // Once the member stops, a snapshot records the notes (if none did meanwhile) and a run pushes them.
  const auto snapshot = call("notebook_snapshot", {{"root", notes().string()}});
  ASSERT_TRUE(snapshot.ok) << snapshot.raw;
  const auto last = sync();
  ASSERT_TRUE(last.ok) << last.raw;
  EXPECT_EQ(last.value["state"], "idle") << last.raw;
  EXPECT_EQ(private_picture(), before);
  EXPECT_EQ(relay_.store(workspace_id_).changes.size(), shared.size());

  // What the relay holds is what another device pulls from it into an empty notes folder.
  become_another_device();
  fs::rename(notes(), dir_ / "first-device-notes");
  fs::create_directory(notes());
  const auto pulled = sync();
  ASSERT_TRUE(pulled.ok) << pulled.raw;
  EXPECT_EQ(pulled.value["appliedNotes"], shared.size()) << pulled.raw;
  EXPECT_EQ(files_in(open_root_as_given(notes()).value()), shared);
}

TEST_F(TeamNotesSync, APullLandsOnlyInTheWorkspaceAndWhatWaitedAppliesOnceTheMemberStops) {
  std::map<std::string, std::string> shared;
  for (int n = 0; n < 30; ++n) shared["incoming-" + std::to_string(n) + ".md"] = "shared note " + std::to_string(n);
  shared["attachments/photo.png"] = "shared photo";
  for (const auto& [path, text] : shared) put_note(path, text);
  const auto recorded = call("notebook_snapshot", {{"root", notes().string()}});
  ASSERT_TRUE(recorded.ok) << recorded.raw;
  const auto pushed = sync();
  ASSERT_TRUE(pushed.ok) << pushed.raw;
  ASSERT_EQ(pushed.value["pushedChanges"], shared.size()) << pushed.raw;
  // Named like pulled files, a note and an attachment that a pull would replace or copy beside.
  for (const std::string path : {"incoming-3.md", "incoming-7.md", "attachments/photo.png", "secret.md"}) {
    put_private(path);
  }
  const auto before = private_picture();
  const auto workspace_notes = open_root_as_given(notes()).value();
  become_another_device();
  remove_files(workspace_notes, shared);

  {
    SwappingMember member(notes(), private_folder());
    const auto deadline = std::chrono::steady_clock::now() + kLoopTime;
    for (int round = 0; round < 20 && std::chrono::steady_clock::now() < deadline; ++round) {
      const auto run = sync();
      if (!run.ok) {
        EXPECT_EQ(run.error(), refused_notes());
        continue;
      }
      EXPECT_EQ(run.value["state"], "idle") << run.raw;
      EXPECT_EQ(run.value["message"], nullptr) << run.raw;
      EXPECT_EQ(run.value["appliedNotes"], shared.size()) << run.raw;
      // Every change counted as applied is in the workspace's notes folder.
      EXPECT_EQ(files_in(workspace_notes), shared);
      become_another_device();
      remove_files(workspace_notes, files_in(workspace_notes));
    }
    member.stop();
    EXPECT_GT(member.exchanges(), 0);
  }
  EXPECT_EQ(private_picture(), before);

  const auto after = sync();
  ASSERT_TRUE(after.ok) << after.raw;
  EXPECT_EQ(after.value["state"], "idle") << after.raw;
  EXPECT_EQ(after.value["message"], nullptr) << after.raw;
  EXPECT_EQ(after.value["appliedNotes"], shared.size()) << after.raw;
  EXPECT_EQ(files_in(open_root_as_given(notes()).value()), shared);
}

}  // namespace
}  // namespace tessak
