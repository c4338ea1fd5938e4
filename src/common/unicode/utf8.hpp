#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessak {

bool is_valid_utf8(std::string_view bytes);

// Each invalid sequence (its maximal valid prefix, at least one byte) becomes U+FFFD, as
// readers of stored text and of file names across platforms expect.
std::string utf8_lossy(std::string_view bytes);

// The code points of valid UTF-8 text; nothing when the text is not valid.
std::optional<std::vector<char32_t>> decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace tessak
