#include "common/planted_links.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/swapping_member.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

// Whether the open descriptor is the folder at the path.
bool same_folder(int fd, const fs::path& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Resolved one component at a time, a folder lands where the kernel's own lookup lands, whatever
// the spelling, and what is missing on the way is made.
TEST(OpenFolderFollowingOwnLinks, AgreesWithTheKernelAndMakesWhatIsMissing) {
  testing::TempDir dir;
  const fs::path real = fs::canonical(dir.path());
  fs::create_directories(real / "a" / "b");
  fs::create_directory_symlink(real / "a" / "b", real / "to-b");
  fs::create_symlink("b/../b", real / "a" / "relative");
  fs::create_symlink("to-b", real / "to-to-b");
  struct Case {
    fs::path given;
    fs::path expected;
  };
  const Case cases[] = {
      {real / "a" / "b", real / "a" / "b"},
      {real / "to-b", real / "a" / "b"},
      {real / "to-to-b" / "", real / "a" / "b"},
      {real / "a" / "relative" / ".", real / "a" / "b"},
      {real / "to-b" / "..", real / "a"},
      {fs::path(dir.path()) / "a" / "." / "b" / ".." / "b", real / "a" / "b"},
      {real / "to-b" / "new" / "deeper", real / "a" / "b" / "new" / "deeper"},
      {real / "missing" / ".." / "made", real / "made"},
  };
  for (const Case& c : cases) {
    const auto resolved = open_folder_following_own_links(c.given);
    ASSERT_TRUE(resolved) << c.given << ": " << resolved.error().text();
    EXPECT_EQ(resolved->path(), c.expected) << c.given;
    EXPECT_TRUE(fs::is_directory(c.expected)) << c.given;
    EXPECT_TRUE(same_folder(resolved->fd(), c.expected)) << c.given;
  }

  // A relative path is taken from the working folder.
  const fs::path before = fs::current_path();
  fs::current_path(real / "a");
  const auto relative = open_folder_following_own_links("relative/x");
  fs::current_path(before);
  ASSERT_TRUE(relative) << relative.error().text();
  EXPECT_EQ(relative->path(), real / "a" / "b" / "x");
}

TEST(OpenFolderFollowingOwnLinks, AFileInTheWayOrALoopIsTheSystemsError) {
  testing::TempDir dir;
  const fs::path real = fs::canonical(dir.path());
  std::ofstream(real / "file") << "x";
  fs::create_symlink("loop", real / "loop");
  EXPECT_EQ(open_folder_following_own_links(real / "file").error().text(), "io error: Not a directory (os error 20)");
  EXPECT_EQ(open_folder_following_own_links(real / "file" / "x").error().text(),
            "io error: Not a directory (os error 20)");
  EXPECT_EQ(open_folder_following_own_links(real / "loop").error().text(),
            "io error: Too many levels of symbolic links (os error 40)");
}

// A link that another user made is refused wherever the path meets it, the link named; the same
// link made by the user is followed.
TEST(OpenFolderFollowingOwnLinks, ALinkOfAnotherUserIsRefusedWhereverItStands) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  testing::TempDir dir;
  const fs::path real = fs::canonical(dir.path());
  fs::create_directories(real / "private" / "sub");
  const fs::path planted = real / "team" / "notes";
  fs::create_directories(real / "team");
  fs::create_directory_symlink(real / "private", planted);
  ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
  fs::create_symlink(planted, real / "own-link");
  for (const fs::path& given : {planted, planted / "", planted / ".", planted / "sub" / "..", planted / "new",
                                real / "team" / "." / "notes", real / "own-link"}) {
    const auto resolved = open_folder_following_own_links(given);
    ASSERT_FALSE(resolved) << given;
    EXPECT_EQ(resolved.error().text(), "io error: refusing to follow the symbolic link " + planted.string()) << given;
  }
  EXPECT_FALSE(fs::exists(real / "private" / "new"));

  ASSERT_EQ(::lchown(planted.c_str(), ::geteuid(), ::getegid()), 0);
  const auto followed = open_folder_following_own_links(planted / "");
  ASSERT_TRUE(followed) << followed.error().text();
  EXPECT_EQ(followed->path(), real / "private");
  EXPECT_TRUE(same_folder(followed->fd(), real / "private"));
}

// Another member keeps exchanging the folder with a link of their own to a private folder while
// the walk runs: each walk either refuses the link or holds the real folder, never the private
// one, whichever name it met at each step.
TEST(OpenFolderFollowingOwnLinks, HoldsWhatItCheckedWhileAnotherUserExchangesTheFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
  testing::TempDir dir;
  const fs::path real = fs::canonical(dir.path());
  ASSERT_EQ(::chmod(real.c_str(), 0755), 0);
  fs::create_directories(real / "private" / "sub");
  fs::create_directories(real / "team" / "notes" / "sub");
  ASSERT_EQ(::chmod((real / "team").c_str(), 0777), 0);
  struct stat notes {};
  struct stat notes_sub {};
  ASSERT_EQ(::stat((real / "team" / "notes").c_str(), &notes), 0);
  ASSERT_EQ(::stat((real / "team" / "notes" / "sub").c_str(), &notes_sub), 0);
  const auto is = [](int fd, const struct stat& expected) {
    struct stat held {};
    return ::fstat(fd, &held) == 0 && held.st_dev == expected.st_dev && held.st_ino == expected.st_ino;
  };

  testing::SwappingMember member(real / "team" / "notes", real / "private");
  const std::string refusal = "io error: refusing to follow the symbolic link " + (real / "team" / "notes").string();
  const auto walk = [&](bool deeper) {
    return open_folder_following_own_links(deeper ? real / "team" / "notes" / "sub" : real / "team" / "notes",
                                           MissingFolder::Refuse);
  };
  for (int round = 0; round < 2000; ++round) {
    const bool deeper = round % 2 == 1;
    const auto opened = walk(deeper);
    if (!opened) {
      ASSERT_EQ(opened.error().text(), refusal) << round;
      continue;
    }
    ASSERT_TRUE(is(opened->fd(), deeper ? notes_sub : notes)) << round << " " << opened->path();
  }
  member.stop();
  EXPECT_GT(member.exchanges(), 0);
  // Once the member stops, each walk holds the real folder.
  for (const bool deeper : {false, true}) {
    const auto opened = walk(deeper);
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_TRUE(is(opened->fd(), deeper ? notes_sub : notes)) << opened->path();
  }
}

}  // namespace
}  // namespace tessak
