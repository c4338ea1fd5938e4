#include "common/crypto/siphash.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

TEST(SipHash13, MatchesTheNamesOfStoredCommentFiles) {
  // The comment file of the document "abc" is ef09e0f4895a251d.json: the path's bytes and 0xFF.
  EXPECT_EQ(siphash13_zero_key("abc\xFF"), 0xef09e0f4895a251dULL);
  EXPECT_NE(siphash13_zero_key("abc"), siphash13_zero_key("abc\xFF"));
  EXPECT_EQ(siphash13_zero_key(std::string(1000, 'x')), siphash13_zero_key(std::string(1000, 'x')));
}

}  // namespace
}  // namespace tessak
