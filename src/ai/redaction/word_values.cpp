#include "ai/redaction/word_values.hpp"

#include <algorithm>

namespace tessak {
namespace {

// What a credential token may be wrapped in besides a value's wrapping.
bool is_token_wrapping(char c) { return is_value_wrapping(c) || c == '[' || c == ']' || c == '{' || c == '}'; }

}  // namespace

// A value starts after an "=", so never at 0: a cursor at 0 has not been looked for yet. Each
// cursor only moves on, and each look starts past the one before, so all looks together read
// the word once.
std::size_t WordValues::next(std::size_t& cursor, char separator, std::size_t from) const {
  if (cursor < from) cursor = std::min(line_.substr(0, to_).find(separator, from), to_);
  return cursor;
}

std::size_t WordValues::end(std::size_t value_at, bool in_comma_list) {
  if (value_at == to_ || line_[value_at] == '"' || line_[value_at] == '\'') return to_;
  const std::size_t semicolon = next(next_semicolon_, ';', value_at);
  return in_comma_list ? std::min(semicolon, next(next_comma_, ',', value_at)) : semicolon;
}

// Ends are never 0 either: a slot at 0 is empty.
const WordValues::TrimmedEnd& WordValues::trimmed(std::size_t end) {
  TrimmedEnd& slot = trimmed_[end == to_ ? 0 : line_[end] == ';' ? 1 : 2];
  if (slot.end != end) {
    std::size_t value_end = end;
    while (value_end > from_ && is_value_wrapping(line_[value_end - 1])) --value_end;
    std::size_t token_end = value_end;
    while (token_end > from_ && is_token_wrapping(line_[token_end - 1])) --token_end;
    slot = {end, value_end, token_end};
  }
  return slot;
}

std::string_view WordValues::value(std::size_t value_at, std::size_t value_to) {
  std::size_t first = value_at;
  while (first < value_to && is_value_wrapping(line_[first])) ++first;
  if (first == value_to) return {};
  // The byte at `first` is no wrapping, so the end trimmed back from `value_to` lies past it.
  return line_.substr(first, trimmed(value_to).value_end - first);
}

std::string_view WordValues::token(std::string_view value, std::size_t value_to) {
  if (value.empty()) return value;
  const auto first = static_cast<std::size_t>(value.data() - line_.data());
  return line_.substr(first, std::max(trimmed(value_to).token_end, first) - first);
}

}  // namespace tessak
