#include "common/planted_links.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

// Resolved one component at a time, a folder lands where the kernel's own lookup lands, whatever
// the spelling, and what is missing on the way is made.
TEST(MakeFolderFollowingOwnLinks, AgreesWithTheKernelAndMakesWhatIsMissing) {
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
    const auto resolved = make_folder_following_own_links(c.given);
    ASSERT_TRUE(resolved) << c.given << ": " << resolved.error().text();
    EXPECT_EQ(*resolved, c.expected) << c.given;
    EXPECT_TRUE(fs::is_directory(c.expected)) << c.given;
  }

  // A relative path is taken from the working folder.
  const fs::path before = fs::current_path();
  fs::current_path(real / "a");
  const auto relative = make_folder_following_own_links("relative/x");
  fs::current_path(before);
  ASSERT_TRUE(relative) << relative.error().text();
  EXPECT_EQ(*relative, real / "a" / "b" / "x");
}

TEST(MakeFolderFollowingOwnLinks, AFileInTheWayOrALoopIsTheSystemsError) {
  testing::TempDir dir;
  const fs::path real = fs::canonical(dir.path());
  std::ofstream(real / "file") << "x";
  fs::create_symlink("loop", real / "loop");
  EXPECT_EQ(make_folder_following_own_links(real / "file").error().text(), "io error: Not a directory (os error 20)");
  EXPECT_EQ(make_folder_following_own_links(real / "file" / "x").error().text(),
            "io error: Not a directory (os error 20)");
  EXPECT_EQ(make_folder_following_own_links(real / "loop").error().text(),
            "io error: Too many levels of symbolic links (os error 40)");
}

// A link that another user made is refused wherever the path meets it, the link named; the same
// link made by the user is followed.
TEST(MakeFolderFollowingOwnLinks, ALinkOfAnotherUserIsRefusedWhereverItStands) {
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
    const auto resolved = make_folder_following_own_links(given);
    ASSERT_FALSE(resolved) << given;
    EXPECT_EQ(resolved.error().text(), "io error: refusing to follow the symbolic link " + planted.string()) << given;
  }
  EXPECT_FALSE(fs::exists(real / "private" / "new"));

  ASSERT_EQ(::lchown(planted.c_str(), ::geteuid(), ::getegid()), 0);
  const auto followed = make_folder_following_own_links(planted / "");
  ASSERT_TRUE(followed) << followed.error().text();
  EXPECT_EQ(*followed, real / "private");
}

}  // namespace
}  // namespace tessak
