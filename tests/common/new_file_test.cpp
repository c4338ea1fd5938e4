// tessak-label: threaded
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/free_name.hpp"
#include "common/unique_fd.hpp"
#include "support/folder_names.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::TempDir;

UniqueFd open_folder(const fs::path& folder) { return UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

// Whatever holds the name (a file, a folder, a link, one that leads nowhere) is left as it is,
// and the unplaced file leaves no temporary file behind.
TEST(NewFile, TakesOnlyAFreeNameAndLeavesNothingWhenItCannot) {
  TempDir dir;
  std::ofstream(dir / "file.md") << "theirs";
  fs::create_directory(dir / "folder.md");
  fs::create_symlink(dir / "file.md", dir / "link.md");
  fs::create_symlink(dir / "nowhere", dir / "dangling.md");
  const auto folder = open_folder(dir.path());
  for (const std::string taken : {"file.md", "folder.md", "link.md", "dangling.md"}) {
    SCOPED_TRACE(taken);
    EXPECT_FALSE(write_new_file_at(folder.get(), taken, "mine").value());
  }
  EXPECT_EQ(read_file_text(dir / "file.md").value(), "theirs");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dangling.md", "file.md", "folder.md", "link.md"}));

  ASSERT_TRUE(write_new_file_at(folder.get(), "new.md", "mine", 0640).value());
  EXPECT_EQ(read_file_text(dir / "new.md").value(), "mine");
  EXPECT_EQ(fs::status(dir / "new.md").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names_in(dir.path()).size(), 5u);
}

// The file is written once and tried at one name after another; a second name for a placed file
// is refused.
TEST(NewFile, OneWriteTriedAtSeveralNames) {
  TempDir dir;
  std::ofstream(dir / "a.md") << "a";
  std::ofstream(dir / "a-1.md") << "a1";
  const auto folder = open_folder(dir.path());
  auto file = NewFile::write(folder.get(), "a.md", "new").value();
  const auto placed = place_at_first_free_name(file, dir.path(), [&](unsigned n) {
    return dir / (n == 0 ? std::string("a.md") : "a-" + std::to_string(n) + ".md");
  });
  ASSERT_TRUE(placed);
  EXPECT_EQ(*placed, dir / "a-2.md");
  EXPECT_EQ(read_file_text(dir / "a-2.md").value(), "new");
  EXPECT_EQ(read_file_text(dir / "a.md").value(), "a");
  EXPECT_FALSE(file.place_as("b.md"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a-1.md", "a-2.md", "a.md"}));
}

// A caller whose later step failed takes back the file it placed, and only while the name still
// holds that very file: what another writer put there since stays.
TEST(NewFile, TakenBackOnlyWhileTheNameHoldsIt) {
  TempDir dir;
  const auto folder = open_folder(dir.path());
  auto mine = NewFile::write(folder.get(), "n.md", "mine").value();
  const auto identity = mine.identity().value();
  ASSERT_TRUE(mine.place_as("n.md").value());
  EXPECT_FALSE(mine.identity());
  ASSERT_TRUE(write_file_atomic(dir / "n.md", "theirs"));
  EXPECT_FALSE(remove_if_same_file(folder.get(), "n.md", identity).value());
  EXPECT_EQ(read_file_text(dir / "n.md").value(), "theirs");
  EXPECT_FALSE(remove_if_same_file(folder.get(), "none.md", identity).value());

  auto again = NewFile::write(folder.get(), "m.md", "mine").value();
  const auto own = again.identity().value();
  ASSERT_TRUE(again.place_as("m.md").value());
  EXPECT_TRUE(remove_if_same_file(folder.get(), "m.md", own).value());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"n.md"});
}

// Writers that look for a free name at the same moment never share one: each ends at its own
// file with its own bytes.
TEST(NewFile, WritersAtOnceNeverEndAtOneName) {
  TempDir dir;
  const auto folder = open_folder(dir.path());
  constexpr int kWriters = 8;
  constexpr int kRounds = 50;
  std::atomic<int> ready{0};
  std::vector<std::thread> writers;
  std::vector<std::vector<fs::path>> placed(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      ++ready;
      while (ready < kWriters) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        const auto name = "r" + std::to_string(round);
        auto file = NewFile::write(folder.get(), name, "writer " + std::to_string(w)).value();
        placed[w].push_back(place_at_first_free_name(file, dir.path(), [&](unsigned n) {
                              return dir / (name + "-" + std::to_string(n));
                            }).value());
      }
    });
  }
  for (auto& writer : writers) writer.join();
  std::vector<fs::path> all;
  for (int w = 0; w < kWriters; ++w) {
    for (const auto& path : placed[w]) {
      EXPECT_EQ(read_file_text(path).value(), "writer " + std::to_string(w));
      all.push_back(path);
    }
  }
  std::ranges::sort(all);
  EXPECT_EQ(std::ranges::adjacent_find(all), all.end());
  EXPECT_EQ(names_in(dir.path()).size(), static_cast<std::size_t>(kWriters * kRounds));
}

}  // namespace
}  // namespace tessak
