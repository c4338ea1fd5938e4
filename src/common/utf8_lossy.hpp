#pragma once

#include <string>
#include <string_view>

namespace tessak {

// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD: one replacement per
// maximal subpart (the longest prefix of a well-formed sequence), as the Unicode standard
// recommends and browsers decode. A sequence cut off at the end becomes one replacement.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tessak
