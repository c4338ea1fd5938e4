#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace tessak {

// Quotes, parentheses, commas, semicolons and backquotes around a value.
constexpr bool is_value_wrapping(char c) {
  return c == '"' || c == '\'' || c == '(' || c == ')' || c == ',' || c == ';' || c == '`';
}

// The values of one word's "key=value" parts ("--from-literal=password=x", "a=1;b=2"). A word
// may hold many of them, and values that end at the same place share what lies before that end
// (the quotes and punctuation, the next list separator): that is found once per end, so a word of
// many "=" is read a bounded number of times, not once per "=".
class WordValues {
 public:
  // The word runs from `from` to `to` in `line`.
  WordValues(std::string_view line, std::size_t from, std::size_t to) : line_(line), from_(from), to_(to) {}

  // Where the value that starts at `value_at` ends: at the word's end, or in a list of settings
  // at the next semicolon, or at the next comma too where the key came after one. A quoted value
  // runs on to the word's end.
  std::size_t end(std::size_t value_at, bool in_comma_list) {
    if (value_at == to_ || line_[value_at] == '"' || line_[value_at] == '\'') return to_;
    const std::size_t semicolon = next(next_semicolon_, ';', value_at);
    return in_comma_list ? std::min(semicolon, next(next_comma_, ',', value_at)) : semicolon;
  }

  // The value from `value_at` to `value_to` without the quotes, parentheses, commas, semicolons
  // and backquotes around it.
  std::string_view value(std::size_t value_at, std::size_t value_to) {
    std::size_t first = value_at;
    while (first < value_to && is_value_wrapping(line_[first])) ++first;
    if (first == value_to) return {};
    // The byte at `first` is no wrapping, so the end trimmed back from `value_to` lies past it.
    return line_.substr(first, trimmed(value_to).value_end - first);
  }

  // The same value without the brackets and braces at its end either, as a credential token is
  // read: the same token to `classify_token`, whose own trimming then stops at once.
  std::string_view token(std::string_view value, std::size_t value_to) {
    // The value ends in no wrapping of its own; most end in no bracket or brace either.
    if (value.empty() || (value.back() != ']' && value.back() != '}' && value.back() != '[' && value.back() != '{'))
      return value;
    return bracketed_token(value, value_to);
  }

 private:
  struct TrimmedEnd {
    std::size_t end = 0;        // ends are never 0 (a value starts after an "="): 0 is an empty slot
    std::size_t value_end = 0;  // before the value wrapping at the end
    std::size_t token_end = 0;  // before the brackets and braces too; 0 until asked for
  };

  std::string_view bracketed_token(std::string_view value, std::size_t value_to);

  // The trimming of values that end at `end`, done once for them all.
  TrimmedEnd& trimmed(std::size_t end) {
    TrimmedEnd& slot = trimmed_[end == to_ ? 0 : line_[end] == ';' ? 1 : 2];
    if (slot.end != end) {
      std::size_t value_end = end;
      while (value_end > from_ && is_value_wrapping(line_[value_end - 1])) --value_end;
      slot = {end, value_end, 0};
    }
    return slot;
  }

  // The next `separator` at or after `from`, or the word's end. A cursor only moves on, and each
  // look starts past the one before, so all looks together read the word once.
  std::size_t next(std::size_t& cursor, char separator, std::size_t from) const {
    if (cursor < from) cursor = std::min(line_.substr(0, to_).find(separator, from), to_);
    return cursor;
  }

  std::string_view line_;
  std::size_t from_;
  std::size_t to_;
  // The ends a value has: the word's end, a semicolon, a comma; each kind's latest.
  std::array<TrimmedEnd, 3> trimmed_{};
  std::size_t next_semicolon_ = 0;
  std::size_t next_comma_ = 0;
};

}  // namespace tessak
