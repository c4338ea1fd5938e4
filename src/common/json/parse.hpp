#pragma once

#include <cstddef>
#include <expected>
#include <limits>
#include <string>
#include <string_view>

#include "common/json/value.hpp"

namespace tessak::json {

struct SyntaxError {
  std::string message;  // e.g. "EOF while parsing an object"
  Position at;
  std::string text() const;  // the message with " at line L column C"
};

// A bound on the values of a document that arrives from outside. Every value costs a `Value`
// whatever its text, so a few bytes such as "0," can cost sixty times their size; this many
// stay near 128 MiB however they are written.
inline constexpr std::size_t kMaxOutsideDocumentValues = 1'000'000;

// Reads one JSON text (surrounding white space allowed, nothing else after it); a text with
// more than `max_values` values is refused.
std::expected<Value, SyntaxError> parse(std::string_view text,
                                        std::size_t max_values = std::numeric_limits<std::size_t>::max());

}  // namespace tessak::json
