#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/owner_files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak::testing {

// A team workspace whose folder every member may write, opened by its owner's test host, beside a
// private folder of the owner's that holds files named as the notebook's commands name theirs.
// Another member (SwappingMember) can then keep exchanging the workspace's `notes` folder with a
// link of theirs to that private folder.
class TeamNotesFolder : public ::testing::Test {
 protected:
  using Json = nlohmann::ordered_json;

  // What the private files hold: text that must never be read, recorded, listed or sent.
  static constexpr std::string_view kPrivateMark = "PRIVATE of the owner";
  // The most time a loop of commands under the member's swaps may take: it stops earlier on a
  // slow machine rather than run for minutes.
  static constexpr std::chrono::seconds kLoopTime{8};

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "another member is a second user, which only root can be";
    // The member reaches the team folder through the folders above it.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
    std::filesystem::create_directories(root_);
    std::filesystem::permissions(dir_ / "shared", std::filesystem::perms(0755));
    root_ = std::filesystem::canonical(root_);
    const auto created = call("workspace_create", {{"name", "Team"}, {"rootPath", root_.string()}});
    ASSERT_TRUE(created.ok) << created.raw;
    const auto info = call("workspace_info", {{"notesVaultPath", nullptr}});
    ASSERT_TRUE(info.ok) << info.raw;
    ASSERT_EQ(info.value["notesPath"], notes().string());
    workspace_id_ = info.value["id"];
    // A team folder: others may rename its entries.
    std::filesystem::permissions(root_, std::filesystem::perms(0777));
    std::filesystem::create_directories(private_folder());
    std::filesystem::permissions(private_folder(), std::filesystem::perms(0700));
  }

  TesthostProcess::Reply call(const std::string& command, const Json& args = Json::object()) {
    return host_.call(command, args.dump());
  }

  std::filesystem::path notes() const { return root_ / "notes"; }
  std::filesystem::path private_folder() const { return dir_ / "private"; }
  std::filesystem::path notebook() const { return root_ / ".tessak" / "notebook"; }

  // A file of the workspace's notes folder, written before the member comes.
  void put_note(const std::string& relative, const std::string& text) {
    ASSERT_TRUE(write_file_atomic(notes() / relative, text));
  }
  // A private file of the owner's, 0600, holding the private mark and its own name.
  void put_private(const std::string& relative) {
    ASSERT_TRUE(write_file_atomic(private_folder() / relative, private_text(relative), 0600));
  }
  static std::string private_text(const std::string& relative) { return std::string(kPrivateMark) + " " + relative; }
  std::map<std::string, std::string> private_picture() const { return files_with_modes(private_folder()); }

  // Whether a reply (answer or error) names a private file or shows its text.
  static bool shows_private(const TesthostProcess::Reply& reply, const std::vector<std::string>& private_only_names) {
    if (reply.raw.find(kPrivateMark) != std::string::npos) return true;
    for (const auto& name : private_only_names) {
      if (reply.raw.find(name) != std::string::npos) return true;
    }
    return false;
  }
  // The refusal a command meets when it opens the notes folder while the member's link is there.
  std::string refused_notes() const { return "io error: refusing to follow the symbolic link " + notes().string(); }

  TempDir dir_;
  std::filesystem::path root_ = dir_ / "shared" / "team";
  std::string workspace_id_;
  TesthostProcess host_{isolated_environment(dir_, "owner", "laptop-a")};
};

}  // namespace tessak::testing
