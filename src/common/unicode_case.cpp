#include "common/unicode_case.hpp"

#include <algorithm>
#include <climits>

#include <unicode/ucasemap.h>

namespace tessak {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ICU's case maps are immutable once opened and may be shared between threads.
const UCaseMap* root_case_map() {
  static UCaseMap* const map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return ucasemap_open("", 0, &status);
  }();
  return map;
}

std::string lower_with_icu(std::string_view text) {
  const UCaseMap* map = root_case_map();
  if (!map || text.size() > INT32_MAX / 3) return std::string(text);
  // Lower-casing grows UTF-8 text by at most half (two-byte letters with three-byte lower
  // forms); one retry covers a wrong guess anyway.
  std::string out(text.size() + text.size() / 2 + 4, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                                static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::string(text);
}

}  // namespace

std::string to_unicode_lower(std::string_view text) {
  if (!is_ascii(text)) return lower_with_icu(text);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace tessak
