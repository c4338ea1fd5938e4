#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "common/json/value.hpp"

namespace tessak::json {

struct SyntaxError {
  std::string message;  // e.g. "EOF while parsing an object"
  Position at;
  std::string text() const;  // the message with " at line L column C"
};

// Reads one JSON text (surrounding white space allowed, nothing else after it).
std::expected<Value, SyntaxError> parse(std::string_view text);

}  // namespace tessak::json
