#include "ai/redaction/word_values.hpp"

namespace tessak {
namespace {

// What a credential token may be wrapped in besides a value's wrapping.
bool is_token_wrapping(char c) { return is_value_wrapping(c) || c == '[' || c == ']' || c == '{' || c == '}'; }

}  // namespace

std::string_view WordValues::bracketed_token(std::string_view value, std::size_t value_to) {
  const auto first = static_cast<std::size_t>(value.data() - line_.data());
  TrimmedEnd& slot = trimmed(value_to);
  if (slot.token_end == 0) {
    std::size_t token_end = slot.value_end;
    while (token_end > from_ && is_token_wrapping(line_[token_end - 1])) --token_end;
    // Nothing but wrapping after the word's start: an empty token, and 0 stays "not asked".
    slot.token_end = std::max(token_end, std::size_t{1});
  }
  return line_.substr(first, std::max(slot.token_end, first) - first);
}

}  // namespace tessak
