/*
 * Checks the path-splitting helpers on their edge cases: a trailing slash or '.' is ignored, '..',
 * the root and an empty path have no final name, and a leading dot alone makes no extension.
 */
#include "common/path_parts.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

TEST(PathParts, FinalNameStemAndExtension) {
  EXPECT_EQ(final_name("/a/b.md"), "b.md");
  EXPECT_EQ(final_name("/a/b/"), "b");
  EXPECT_EQ(final_name("/a/b/."), "b");
  EXPECT_FALSE(final_name("/a/.."));
  EXPECT_FALSE(final_name("/"));
  EXPECT_FALSE(final_name(""));
  EXPECT_EQ(split_final_name("/x").value().first, "/");
  // A doubled slash is dropped from the parent.
  EXPECT_EQ(split_final_name("a//b").value().first, "a");
  EXPECT_EQ(split_final_name("b").value().first, "");

  EXPECT_EQ(name_stem("archive.tar.gz"), "archive.tar");
  EXPECT_EQ(name_extension("archive.tar.gz"), "gz");
  EXPECT_EQ(name_stem(".hidden"), ".hidden");
  EXPECT_FALSE(name_extension(".hidden"));
  EXPECT_EQ(name_extension("trailing."), "");
}

}  // namespace
}  // namespace tessak
