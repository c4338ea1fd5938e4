#include "common/unicode_case.hpp"

#include <gtest/gtest.h>

namespace tessak {
namespace {

TEST(UnicodeCase, FullLowerCaseMappingWithoutLocale) {
  struct Case {
    std::string_view in, out;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", ""},
           {"ABC xyz 09", "abc xyz 09"},
           {"\u041f\u0420\u041e\u0412\u0415\u0420\u041a\u0410", "\u043f\u0440\u043e\u0432\u0435\u0440\u043a\u0430"},
           {"TO\u212AEN", "token"},                  // Kelvin sign
           {"\u0130", "i\u0307"},                    // dotted capital I, not Turkish rules
           {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"},  // final sigma
           {"\u1E9E", "\u00df"},
           {"A\xff" "B", "a\xff" "b"},               // stray bytes are kept
       }) {
    EXPECT_EQ(to_unicode_lower(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tessak
