#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessak {

void append_utf8(std::string& out, char32_t code_point);

// The UTF-8 sequence at the start of non-empty bytes: how many of its bytes are a well-formed
// prefix (0 for a byte that cannot start one) and how many it needs. The one decoder that
// every UTF-8 check here is built on.
struct Utf8Prefix {
  std::size_t valid;
  std::size_t needed;
};
Utf8Prefix utf8_prefix(std::string_view bytes);

// The length of the well-formed UTF-8 sequence at the start of the bytes, or 0 when they do
// not start with one.
std::size_t utf8_sequence_length(std::string_view bytes);

// How many bytes at the end are the well-formed start of a character that needs more bytes
// (0 to 3): a stream read in pieces keeps them for the next piece instead of breaking the
// character in two.
std::size_t utf8_unfinished_tail(std::string_view bytes);

// True when every byte is below 0x80; checked a word at a time.
bool is_ascii(std::string_view bytes);
// How many bytes at the start are below 0x80; counted a word at a time.
std::size_t ascii_prefix(std::string_view bytes);

// Replaces every ill-formed part with U+FFFD, one per maximal subpart (the rule of the
// Unicode standard that decoders in browsers and most languages follow).
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tessak
