// tessak-label: threaded

// A folder inside the notes folder swapped for a link out of it, over and over, while note and
// runbook commands run on it: whatever each command finds at the moment it checks, no write, delete
// or rename may land outside the notes folder.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "commands/notes_testhost_fixture.hpp"

namespace tessak {
namespace {

using tessak::testing::Json;
using tessak::testing::NotesHost;
using tessak::testing::picture_of;
namespace fs = std::filesystem;

using NotesFolderRace = NotesHost;

// Swaps the folder for a link to `target` and back, as fast as it can, until stopped.
class SwappedFolder {
 public:
  SwappedFolder(fs::path folder, fs::path target)
      : folder_(std::move(folder)), target_(std::move(target)), thread_([this] { run(); }) {}
  ~SwappedFolder() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    const auto aside = folder_.parent_path() / (folder_.filename().string() + ".real");
    while (!stop_) {
      // Long enough as a folder for commands to get through, so that the swaps meet them at
      // every step of their work.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::error_code ec;
      fs::rename(folder_, aside, ec);
      if (ec) continue;
      fs::create_directory_symlink(target_, folder_, ec);
      std::this_thread::yield();
      fs::remove(folder_, ec);
      fs::rename(aside, folder_, ec);
    }
  }

  fs::path folder_;
  fs::path target_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(NotesFolderRace, AFolderSwappedForALinkNeverLetsACommandOut) {
  // What the commands name inside the folder also exists outside, so that a delete or a
  // rename that went through the link would show.
  for (const char* name : {"x.md", "del.md", "r.md", "r 1.md", "n.md", "rb.md", "f/keep.md"}) write(outside / name, "outside");
  const auto before = picture_of(outside);
  fs::create_directories(notes_folder / "d");

  SwappedFolder swapped(notes_folder / "d", outside);
  const std::string D = V + "/d";
  const std::vector<std::pair<std::string, Json>> round = {
      {"notes_write", {{"path", D + "/x.md"}, {"content", "inside"}}},
      {"notes_write", {{"path", D + "/del.md"}, {"content", "inside"}}},
      {"notes_delete", {{"path", D + "/del.md"}}},
      {"notes_write", {{"path", D + "/r.md"}, {"content", "inside"}}},
      {"notes_rename", {{"path", D + "/r.md"}, {"newName", "r"}}},
      {"notes_delete", {{"path", D + "/r 1.md"}}},
      {"notes_create", {{"parent", D}, {"name", "n"}}},
      {"notes_delete", {{"path", D + "/n.md"}}},
      {"notes_create_folder", {{"parent", D}, {"name", "f"}}},
      {"notes_delete", {{"path", D + "/f"}}},
      {"notes_move", {{"path", D + "/x.md"}, {"destDir", V}}},
      {"notes_delete", {{"path", V + "/x.md"}}},
      {"runbooks_save", {{"id", D + "/rb.md"}, {"content", "inside"}}},
      {"runbooks_delete", {{"id", D + "/rb.md"}}},
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  int rounds = 0;
  for (; rounds < 300 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    for (const auto& [command, args] : round) {
      // Refusals are expected; every call must still be answered.
      call(command, with_root(args));
    }
  }
  swapped.stop();
  EXPECT_GE(rounds, 5);
  EXPECT_EQ(picture_of(outside), before);
  EXPECT_TRUE(call("notes_tree", {{"root", V}}).ok);
}

}  // namespace
}  // namespace tessak
