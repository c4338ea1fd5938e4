#include "common/real_path.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tessak
