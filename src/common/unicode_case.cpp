#include "common/unicode_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "common/unicode.hpp"

namespace tessak {

std::string unicode_lower(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  auto folded = icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
  // The root locale gives the language-independent mapping (no Turkish dotless i and the like).
  folded.toLower(icu::Locale::getRoot());
  std::string out;
  folded.toUTF8String(out);
  return out;
}

}  // namespace tessak
