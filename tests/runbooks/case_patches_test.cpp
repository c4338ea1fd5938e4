#include "runbooks/case_patches.hpp"

#include <gtest/gtest.h>

#include "common/unicode_case.hpp"

namespace tessak {
namespace {

TEST(CasePatches, GiveBackTheTextFromItsLowerCase) {
  const std::string texts[] = {
      "",
      "already lower case",
      "Nginx 502 on HOST-01.Prod: ECONNREFUSED",
      "A",
      "ends in CAPS",
      "A B C d E",  // runs a gap apart join
      "\xD0\x9F\xD0\xB0\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 \xD0\x91\xD0\x94 \xD0\xA0\xD0\x90\xD0\x97",  // "Падение БД РАЗ"
      "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91",  // "ΣΟΦΙΑ", mapped whole
      std::string(300, 'X') + "y" + std::string(200, 'Z'),  // counts above one byte
  };
  for (const auto& text : texts) {
    const auto lowered = unicode_lower(text);
    const auto patches = case_patches(text, lowered);
    ASSERT_TRUE(patches) << text;
    EXPECT_EQ(restore_case(lowered, *patches), text) << text;
    EXPECT_LE(patches->size(), text.size() + 8) << text;
  }
  EXPECT_EQ(case_patches("all lower", "all lower"), std::string());
}

TEST(CasePatches, NoneWhenLowerCasingChangesTheLength) {
  const std::string text = "\xC4\xB0stanbul";  // "İstanbul": İ lower-cases to i and a combining dot
  const auto lowered = unicode_lower(text);
  ASSERT_NE(lowered.size(), text.size());
  EXPECT_EQ(case_patches(text, lowered), std::nullopt);
}

}  // namespace
}  // namespace tessak
