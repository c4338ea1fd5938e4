// tessak-label: threaded

// A folder inside the notes folder trading places with a link out of it, over and over, while the
// tree is walked: whatever the walk finds at each moment, it never lists what lies behind the link.
#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "notes/notes_tree.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
namespace fs = std::filesystem;

bool lists_outside(const std::vector<NoteEntry>& entries) {
  for (const auto& entry : entries) {
    if (entry.name.starts_with("outside-") || lists_outside(entry.children)) return true;
  }
  return false;
}

TEST(NotesTreeRace, AFolderTradingPlacesWithALinkIsNeverFollowedOut) {
  TempDir dir;
  fs::create_directories(dir / "vault" / "d");
  fs::create_directories(dir / "outside" / "deeper");
  std::ofstream(dir / "outside" / "outside-a.md") << "secret";
  std::ofstream(dir / "outside" / "deeper" / "outside-b.md") << "secret";
  const fs::path notes_root = fs::canonical(dir / "vault");
  std::ofstream(notes_root / "d" / "inside.md") << "inside";
  fs::create_directory_symlink(dir / "outside", notes_root / "swap");

  // Each exchange is atomic: at every moment one of the two names is the folder and the other
  // the link, so that a walk looking twice at a name can meet both.
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, (notes_root / "d").c_str(), AT_FDCWD, (notes_root / "swap").c_str(), RENAME_EXCHANGE);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (int round = 0; round < 3000 && std::chrono::steady_clock::now() < deadline; ++round) {
    const auto tree = walk_notes_tree(open_root_as_given(notes_root).value());
    // A folder can vanish between the listing and the open; only what is answered must hold.
    if (!tree) continue;
    if (lists_outside(*tree)) {
      ADD_FAILURE() << "round " << round << " listed a file from outside the vault";
      break;
    }
  }
  stop = true;
  swapper.join();
  // Once the swaps stop, a walk works, and it too stays inside.
  const auto tree = walk_notes_tree(open_root_as_given(notes_root).value());
  ASSERT_TRUE(tree) << tree.error().text();
  EXPECT_FALSE(lists_outside(*tree));
}

}  // namespace
}  // namespace tessak
