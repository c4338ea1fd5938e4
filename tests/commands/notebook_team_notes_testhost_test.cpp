// tessak-label: threaded

// The notebook's commands on a team workspace whose `notes` folder another member keeps
// exchanging with a link of theirs to a private folder of the owner's: each command opens the
// notes folder once and works from it, so an incoming note is written, and a snapshot or an
// index reads and names files, only in the workspace. They used to look the folder up by name
// again: incoming notes and conflict copies landed in the private folder, private notes were
// recorded (and then pushed to every member), and the index listed the private files.
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/team_notes_fixture.hpp"
#include "common/files.hpp"
#include "notebook/objects.hpp"
#include "support/swapping_member.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using testing::SwappingMember;

class NotebookTeamNotes : public testing::TeamNotesFolder {
 protected:
  // The changes of the log: path → the hashes recorded for it.
  std::map<std::string, std::set<std::string>> recorded() const {
    std::map<std::string, std::set<std::string>> paths;
    if (!fs::exists(notebook() / "changes")) return paths;
    for (const auto& file : fs::directory_iterator(notebook() / "changes")) {
      const auto change = Json::parse(read_file_text(file.path()).value());
      paths[change["path"]].insert(change["contentHash"].is_null() ? "" : change["contentHash"].get<std::string>());
    }
    return paths;
  }
  // Whether any object of the log holds private bytes.
  bool objects_hold_private() const {
    if (!fs::exists(notebook() / "objects")) return false;
    for (const auto& file : fs::directory_iterator(notebook() / "objects")) {
      if (read_file_text(file.path()).value().find(kPrivateMark) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(NotebookTeamNotes, IncomingNotesLandOnlyInTheWorkspace) {
  constexpr int kNames = 5;
  for (int n = 0; n < kNames; ++n) put_private("incoming-" + std::to_string(n) + ".md");
  const auto before = private_picture();

  const auto apply_incoming = [&](int n) {
    return call("notebook_apply_incoming_note", {{"root", notes().string()},
                                                 {"path", "incoming-" + std::to_string(n) + ".md"},
                                                 {"content", "shared " + std::to_string(n)},
                                                 {"deviceLabel", "laptop-b"}});
  };
  {
    SwappingMember member(notes(), private_folder());
    const auto deadline = std::chrono::steady_clock::now() + kLoopTime;
    for (int call_no = 0; call_no < 300 && std::chrono::steady_clock::now() < deadline; ++call_no) {
      const auto reply = apply_incoming(call_no % kNames);
      if (!reply.ok) {
        EXPECT_EQ(reply.error(), refused_notes());
        continue;
      }
      // A conflict copy would mean that the note met a different one: the private note.
      EXPECT_NE(reply.value["action"], "conflict_copy") << reply.raw;
    }
    member.stop();
    EXPECT_GT(member.exchanges(), 0);
  }
  // Once the member stops, every note comes in (again, for those that got past it).
  for (int n = 0; n < kNames; ++n) {
    const auto reply = apply_incoming(n);
    ASSERT_TRUE(reply.ok) << reply.raw;
    EXPECT_NE(reply.value["action"], "conflict_copy") << reply.raw;
  }
  EXPECT_EQ(private_picture(), before);
  std::map<std::string, std::string> expected;
  for (int n = 0; n < kNames; ++n) expected["incoming-" + std::to_string(n) + ".md"] = "shared " + std::to_string(n);
  std::map<std::string, std::string> found;
  for (const auto& file : fs::directory_iterator(notes())) found[file.path().filename()] = read_file_text(file.path()).value();
  EXPECT_EQ(found, expected);
}

TEST_F(NotebookTeamNotes, SnapshotsAndIndexesNameNoPrivateFile) {
  std::map<std::string, std::string> shared;
  for (int n = 0; n < 5; ++n) shared["n-" + std::to_string(n) + ".md"] = "shared note " + std::to_string(n);
  shared["attachments/pic.png"] = "shared picture";
  for (const auto& [path, text] : shared) put_note(path, text);
  // One named like a note of the workspace, the others only there.
  for (const std::string path : {"n-0.md", "secret.md", "attachments/secret.png"}) put_private(path);
  const std::vector<std::string> private_only = {"secret.md", "secret.png"};
  const auto before = private_picture();
  std::set<std::string> shared_hashes;
  for (const auto& [path, text] : shared) shared_hashes.insert("sha256:" + sha256_hex(text));

  // One snapshot and one index, each checked whatever it met; answers whether both worked.
  const auto snapshot_and_index = [&] {
    const auto snapshot = call("notebook_snapshot", {{"root", notes().string()}});
    EXPECT_FALSE(shows_private(snapshot, private_only)) << snapshot.raw;
    if (snapshot.ok) {
      EXPECT_EQ(snapshot.value["scanned"], shared.size()) << snapshot.raw;
    } else {
      EXPECT_EQ(snapshot.error(), refused_notes());
    }
    const auto index = call("notebook_rebuild_index", {{"root", notes().string()}});
    EXPECT_FALSE(shows_private(index, private_only)) << index.raw;
    if (!index.ok) {
      EXPECT_EQ(index.error(), refused_notes());
      return false;
    }
    EXPECT_EQ(index.value["entries"], shared.size()) << index.raw;
    // What the member may read: the index lists the workspace's files and nothing else.
    const auto listed = Json::parse(read_file_text(notebook() / "index" / "notes-index.json").value());
    for (const auto& entry : listed["entries"]) {
      EXPECT_TRUE(shared.contains(entry["path"].get<std::string>())) << entry.dump();
      EXPECT_TRUE(shared_hashes.contains(entry["contentHash"].get<std::string>())) << entry.dump();
    }
    return snapshot.ok;
  };
  {
    SwappingMember member(notes(), private_folder());
    const auto deadline = std::chrono::steady_clock::now() + kLoopTime;
    for (int round = 0; round < 150 && std::chrono::steady_clock::now() < deadline; ++round) snapshot_and_index();
    member.stop();
    EXPECT_GT(member.exchanges(), 0);
  }
  // Once the member stops, both work (and the snapshot records what none recorded meanwhile).
  EXPECT_TRUE(snapshot_and_index());
  EXPECT_EQ(private_picture(), before);
  // Each file of the workspace recorded once, with its own content; nothing of the private folder.
  std::map<std::string, std::set<std::string>> expected;
  for (const auto& [path, text] : shared) expected[path] = {"sha256:" + sha256_hex(text)};
  EXPECT_EQ(recorded(), expected);
  EXPECT_FALSE(objects_hold_private());
}

// A link of the owner's own in the place of `notes` leads where the owner meant it to: every
// command works in the folder it names.
TEST_F(NotebookTeamNotes, TheOwnersOwnLinkAtNotesIsFollowed) {
  const auto elsewhere = dir_ / "elsewhere";
  fs::rename(notes(), elsewhere);
  fs::create_directory_symlink(elsewhere, notes());
  ASSERT_EQ(::lchown(notes().c_str(), 0, 0), 0);
  ASSERT_TRUE(write_file_atomic(elsewhere / "kept.md", "kept"));

  const auto incoming = call("notebook_apply_incoming_note",
                             {{"root", notes().string()}, {"path", "pulled.md"}, {"content", "pulled"}, {"deviceLabel", "b"}});
  ASSERT_TRUE(incoming.ok) << incoming.raw;
  EXPECT_EQ(incoming.value["action"], "written");
  EXPECT_EQ(read_file_text(elsewhere / "pulled.md").value_or("<missing>"), "pulled");
  const auto snapshot = call("notebook_snapshot", {{"root", notes().string()}});
  ASSERT_TRUE(snapshot.ok) << snapshot.raw;
  EXPECT_EQ(snapshot.value["added"], 2);
  const auto index = call("notebook_rebuild_index", {{"root", notes().string()}});
  ASSERT_TRUE(index.ok) << index.raw;
  EXPECT_EQ(index.value["entries"], 2);
  EXPECT_EQ(recorded(), (std::map<std::string, std::set<std::string>>{{"kept.md", {"sha256:" + sha256_hex("kept")}},
                                                                      {"pulled.md", {"sha256:" + sha256_hex("pulled")}}}));
}

}  // namespace
}  // namespace tessak
