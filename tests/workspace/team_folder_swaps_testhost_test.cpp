// tessak-label: threaded

// Another member of a team folder keeps exchanging a folder of the team workspace (the workspace
// folder itself, or its notes folder) with a link of their own to a folder of the owner's
// elsewhere, while the owner opens, copies and backs up the workspace. Each command works in the
// folder it opened once: nothing is written into the owner's other folder, no copy or backup that
// answers ok holds anything of it or goes without the notes, and a command that met the link
// refuses it, naming it.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/owner_files.hpp"
#include "support/swapping_member.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_answer.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::answer_of;
using testing::files_with_modes;
using testing::SwappingMember;
using testing::TempDir;
using testing::TesthostProcess;

constexpr std::string_view kPrivateText = "the owner's private note";

std::string refusal_of(const fs::path& link) { return "io error: refusing to follow the symbolic link " + link.string(); }

// Whether anything under the folder is the owner's private folder's: a file of its names, or one
// that holds its text.
bool holds_private(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (name == "secret.md" || name == "Private") return true;
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    const auto text = read_file_text(entry.path(), kMaxDocumentFileBytes);
    if (text && text->find(kPrivateText) != std::string::npos) return true;
  }
  return false;
}

// Whether the folder holds the team workspace's notes, as they are.
void expect_team_notes(const fs::path& notes) {
  EXPECT_EQ(read_file_text(notes / "a.md").value_or("<missing>"), "# A") << notes;
  EXPECT_EQ(read_file_text(notes / "Runbooks" / "deploy.md").value_or("<missing>"), "# Deploy") << notes;
}

class TeamFolderSwaps : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "another member's process needs root to start";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    fs::create_directories(shared_);
    ASSERT_EQ(::chmod(shared_.c_str(), 0777), 0);
  }

  // Opens (or makes) the workspace and answers its id and device.
  std::pair<std::string, std::string> open(TesthostProcess& host, const fs::path& root) {
    const auto opened = answer_of(host, "workspace_open", {{"rootPath", root.string()}});
    return {opened.value("id", ""), opened.value("deviceId", "")};
  }

  TempDir dir_;
  std::vector<std::string> env_ = testing::isolated_environment(dir_);
  fs::path shared_ = fs::canonical(dir_.path()) / "shared";
  fs::path team_ = shared_ / "team";
};

// The workspace folder itself is exchanged with a link to another workspace of the owner's:
// no opening writes a device, a key grant or anything else there, and afterwards the owner opens
// each workspace as its owner, with the device of that workspace.
TEST_F(TeamFolderSwaps, OpeningTheWorkspaceNeverWritesIntoTheOwnersOtherWorkspace) {
  const fs::path other = fs::canonical(dir_.path()) / "home" / "other";
  TesthostProcess host(env_);
  const auto [other_id, other_device] = open(host, other);
  const auto [team_id, team_device] = open(host, team_);
  const auto other_before = files_with_modes(other);

  const auto args = ordered_json{{"rootPath", team_.string()}}.dump();
  {
    SwappingMember member(team_, other);
    for (int round = 0; round < 200; ++round) {
      const auto opened = host.call("workspace_open", args);
      if (opened.ok) {
        EXPECT_EQ(opened.value["id"], team_id);
        EXPECT_EQ(opened.value["deviceId"], team_device);
      } else {
        EXPECT_EQ(opened.error(), refusal_of(team_));
      }
      if (round % 4 != 0) continue;
      const auto info = host.call("workspace_info", R"({"notesVaultPath":null})");
      EXPECT_TRUE(info.ok ? info.value["id"] == team_id : info.error() == refusal_of(team_)) << info.raw;
      EXPECT_TRUE(host.call("workspace_list").ok);
    }
    EXPECT_GT(member.exchanges(), 0);
  }
  // What the member's link meets when it is there, whatever the race above met.
  fs::rename(team_, shared_ / "team.aside");
  fs::create_directory_symlink(other, team_);
  ASSERT_EQ(::lchown(team_.c_str(), 65534, 65534), 0);
  EXPECT_EQ(host.call("workspace_open", args).error(), refusal_of(team_));
  fs::remove(team_);
  fs::rename(shared_ / "team.aside", team_);
  EXPECT_EQ(files_with_modes(other), other_before);

  for (const auto& [root, id, device] : {std::tuple{other, other_id, other_device}, std::tuple{team_, team_id, team_device}}) {
    const auto opened = answer_of(host, "workspace_open", {{"rootPath", root.string()}});
    EXPECT_EQ(opened["id"], id);
    EXPECT_EQ(opened["deviceId"], device) << root;
    EXPECT_EQ(opened["currentUserRole"], "owner") << root;
    EXPECT_EQ(opened["canManageMembers"], true) << root;
    // The role as the gate of every command sees it.
    EXPECT_TRUE(host.call("delete_server", R"({"id":"none"})").ok) << root;
  }
  EXPECT_EQ(host.finish(), 0) << host.stderr_text();
}

// The workspace's notes folder is exchanged with a link to a private folder of the owner's while
// the owner copies the workspace or backs it up.
class TeamNotesSwaps : public TeamFolderSwaps {
 protected:
  void SetUp() override {
    TeamFolderSwaps::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(own_ / "Private");
    std::ofstream(own_ / "secret.md") << kPrivateText;
    std::ofstream(own_ / "Private" / "plan.md") << kPrivateText << " and plan";
    ASSERT_EQ(::chmod((own_ / "secret.md").c_str(), 0600), 0);
    own_before_ = files_with_modes(own_);
    team_id_ = open(host_, team_).first;
    fs::create_directories(notes_ / "Runbooks");
    std::ofstream(notes_ / "a.md") << "# A";
    std::ofstream(notes_ / "Runbooks" / "deploy.md") << "# Deploy";
    ASSERT_EQ(::chmod(team_.c_str(), 0777), 0);
  }

  void TearDown() override {
    if (IsSkipped()) return;
    EXPECT_EQ(files_with_modes(own_), own_before_);
    EXPECT_EQ(host_.finish(), 0) << host_.stderr_text();
  }

  fs::path own_ = fs::canonical(dir_.path()) / "home" / "private";
  fs::path notes_ = team_ / "notes";
  std::map<std::string, std::string> own_before_;
  TesthostProcess host_{env_};
  std::string team_id_;
};

// Every copy that answers ok holds the notes and nothing private; the others name the notes
// folder they refused.
TEST_F(TeamNotesSwaps, EveryCopyHoldsTheNotesAndNothingElse) {
  const auto copy_into = [&](const fs::path& copy) {
    return host_.call("workspace_copy_current",
                      ordered_json{{"name", "Copy"}, {"rootPath", copy.string()}, {"notesVaultPath", nullptr}}.dump());
  };
  {
    SwappingMember member(notes_, own_);
    for (int round = 0; round < 25; ++round) {
      const fs::path copy = dir_ / "copies" / std::to_string(round);
      const auto copied = copy_into(copy);
      if (!copied.ok) {
        EXPECT_EQ(copied.error(), refusal_of(notes_)) << round;
        continue;
      }
      expect_team_notes(copy / "notes");
      EXPECT_FALSE(holds_private(copy)) << copy;
      // The copy is current now; the next round copies the team workspace again. A switch that
      // never gets past the member is no failure of the copy: the member then holds still for it.
      bool back = false;
      for (int tries = 0; tries < 100 && !back; ++tries) {
        const auto switched = host_.call("workspace_switch", ordered_json{{"workspaceId", team_id_}}.dump());
        back = switched.ok;
        if (!back) {
          ASSERT_EQ(switched.error(), refusal_of(notes_));
        }
      }
      if (!back) {
        member.pause();
        answer_of(host_, "workspace_switch", {{"workspaceId", team_id_}});
        member.resume();
      }
      ASSERT_EQ(answer_of(host_, "workspace_list").back()["id"], team_id_);
    }
    EXPECT_GT(member.exchanges(), 0);
  }
  // Once the member stops, a copy works and holds the notes.
  const fs::path copy = dir_ / "copies" / "after";
  const auto copied = copy_into(copy);
  ASSERT_TRUE(copied.ok) << copied.raw;
  expect_team_notes(copy / "notes");
  EXPECT_FALSE(holds_private(copy)) << copy;
}

// Every backup that answers ok holds the notes and nothing private, as another installation reads
// it back; the others name the folder they refused.
TEST_F(TeamNotesSwaps, EveryBackupHoldsTheNotesAndNothingElse) {
  TempDir reader_dir;
  TesthostProcess reader(testing::isolated_environment(reader_dir));
  const auto back_up_into = [&](const fs::path& backup) {
    return host_.call("workspace_export_backup",
                      ordered_json{{"destPath", backup.string()}, {"password", "long password"}, {"notesVaultPath", nullptr}}
                          .dump());
  };
  // What another installation reads back from a backup.
  const auto expect_restored_notes = [&](const fs::path& backup, const fs::path& restored) {
    answer_of(reader, "workspace_import_backup",
              {{"backupPath", backup.string()}, {"rootPath", restored.string()}, {"password", "long password"}});
    expect_team_notes(restored / "notes");
    EXPECT_FALSE(holds_private(restored)) << restored;
  };
  int backups = 0;
  {
    SwappingMember member(notes_, own_);
    // A backup must get past the member at two places; a few that do are enough.
    for (int round = 0; round < 60 && backups < 3; ++round) {
      const fs::path backup = dir_ / "backups" / (std::to_string(round) + ".tessakbackup");
      const auto exported = back_up_into(backup);
      if (!exported.ok) {
        // The backup walks the whole workspace folder, the member's own entry beside the notes too.
        EXPECT_TRUE(exported.error() == refusal_of(notes_) ||
                    exported.error() == refusal_of(notes_.string() + ".planted"))
            << exported.error();
        EXPECT_FALSE(fs::exists(backup));
        continue;
      }
      ++backups;
      expect_restored_notes(backup, reader_dir / "restored" / std::to_string(round));
    }
    EXPECT_GT(member.exchanges(), 0);
  }
  // Once the member stops, a backup works and holds the notes.
  const fs::path backup = dir_ / "backups" / "after.tessakbackup";
  const auto exported = back_up_into(backup);
  ASSERT_TRUE(exported.ok) << exported.raw;
  expect_restored_notes(backup, reader_dir / "restored" / "after");
  EXPECT_EQ(reader.finish(), 0) << reader.stderr_text();
}

}  // namespace
}  // namespace tessak
