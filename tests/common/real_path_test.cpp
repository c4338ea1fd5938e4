#include "common/real_path.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tessak {
namespace {

TEST(PathIsWithin, ComparesWholeComponents) {
  EXPECT_TRUE(path_is_within("/vault", "/vault"));
  EXPECT_TRUE(path_is_within("/vault/a/b", "/vault"));
  EXPECT_FALSE(path_is_within("/vault-other/a", "/vault"));
  EXPECT_FALSE(path_is_within("/vaul", "/vault"));
  EXPECT_FALSE(path_is_within("/", "/vault"));
  EXPECT_TRUE(path_is_within("/anything", "/"));
}

// The kernel's name for what it opened agrees with the library's walk: links on the way and at
// the end are followed, "." and ".." settled, and a missing path is the library's error.
TEST(CanonicalPath, AgreesWithTheLibrary) {
  namespace fs = std::filesystem;
  tessak::testing::TempDir dir;
  const fs::path real = fs::canonical(dir.path());
  fs::create_directories(real / "a" / "b");
  fs::create_directory_symlink(real / "a" / "b", real / "to-b");
  fs::create_symlink("b/../b", real / "a" / "relative");
  for (const fs::path& path : {real / "a" / "b", real / "to-b", real / "a" / "relative", real / "a" / "." / "b" / "..",
                               fs::path(dir.path()) / "to-b" / ".."}) {
    const auto resolved = canonical_path(path);
    ASSERT_TRUE(resolved) << path << ": " << resolved.error().text();
    EXPECT_EQ(*resolved, fs::canonical(path)) << path;
  }
  EXPECT_FALSE(canonical_path(real / "missing"));
  EXPECT_FALSE(canonical_path(real / "to-b" / "missing"));
}

}  // namespace
}  // namespace tessak
