/*
 * Checks standard padded Base64. Encoding pads to whole four-character groups. Decoding trims
 * surrounding white space but refuses missing or extra padding, leftover bits, URL-safe or
 * inner-space symbols and bad lengths. The decoder's message follows a fixed prefix.
 */
#include "common/encoding/base64.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace tessak {
namespace {

using tessak::testing::bytes_of;

TEST(Base64, EncodesStandardPaddedText) {
  EXPECT_EQ(encode_base64(bytes_of("")), "");
  EXPECT_EQ(encode_base64(bytes_of("f")), "Zg==");
  EXPECT_EQ(encode_base64(bytes_of("fo")), "Zm8=");
  EXPECT_EQ(encode_base64(bytes_of("foo")), "Zm9v");
  // 0xfb 0xff encodes to + and /, the symbols of the standard alphabet.
  EXPECT_EQ(encode_base64(std::vector<std::uint8_t>{0xfb, 0xff}), "+/8=");
}

TEST(Base64, DecodingTrimsWhiteSpaceAndRequiresCanonicalPadding) {
  EXPECT_EQ(decode_base64("  Zm8=\n").value(), bytes_of("fo"));
  struct Case {
    const char* text;
    const char* error;
  };
  // Zm9= and Zh== would decode to fo and f, but their last symbol leaves non-zero bits below the
  // final byte, so they are refused as non-canonical.
  const Case refused[] = {
      {"Zm8", "crypto error: base64 decode failed: Invalid padding"},
      {"Zg=", "crypto error: base64 decode failed: Invalid padding"},
      {"Zm9=", "crypto error: base64 decode failed: Invalid last symbol 57, offset 2."},
      {"Zh==", "crypto error: base64 decode failed: Invalid last symbol 104, offset 1."},
      {"Zm-v", "crypto error: base64 decode failed: Invalid symbol 45, offset 2."},
      {"Zm9vZ", "crypto error: base64 decode failed: Invalid input length: 5"},
      {"Zm 9v", "crypto error: base64 decode failed: Invalid symbol 32, offset 2."},
  };
  for (const auto& c : refused) {
    auto decoded = decode_base64(c.text);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().text(), c.error) << c.text;
  }
  // decode_base64_exact does not trim, so the leading space fails.
  EXPECT_FALSE(decode_base64_exact(" Zm8="));
}

TEST(Base64, Key32NeedsExactlyThirtyTwoBytes) {
  const std::vector<std::uint8_t> k31(31, 7), k32(32, 7), k33(33, 7);
  // 31 and 33 bytes get the same message as each other; exactly 32 is accepted.
  EXPECT_EQ(decode_key32(encode_base64(k32)).value().size(), 32u);
  EXPECT_EQ(decode_key32(encode_base64(k31)).error().text(), "crypto error: expected 32-byte key");
  EXPECT_EQ(decode_key32(encode_base64(k33)).error().text(), "crypto error: expected 32-byte key");
}

}  // namespace
}  // namespace tessak
