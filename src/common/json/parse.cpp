/*
 * Parses JSON text into a tree of Value nodes, using a recursive-descent Parser that walks the
 * text once, byte by byte. Each value records its byte offset and length in the text and the line
 * and column where it ends. Every failure is a SyntaxError carrying the line and column where it
 * was found. Strings must be valid UTF-8 and have their escapes decoded, numbers keep their
 * literal text, and object members keep their order and any repeated keys. Nesting depth and the
 * total count of values are both bounded.
 */
#include "common/json/parse.hpp"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "common/unicode.hpp"

namespace tessak::json {
namespace {

// Containers nested deeper than this are refused: the opening bracket of a 129th level fails with
// a recursion limit error, which bounds the recursion through parse_value.
constexpr int kMaxDepth = 128;

class Parser {
 public:
  Parser(std::string_view text, std::size_t max_values) : text_(text), max_values_(max_values) {}

  // An empty or all-white text fails with the EOF error of parse_value; only white space may
  // follow the value.
  std::expected<Value, SyntaxError> parse_document() {
    auto value = parse_value(0);
    if (!value) return value;
    skip_white_space();
    if (pos_ < text_.size()) return peek_error("trailing characters");
    return value;
  }

 private:
  // Points at the last character consumed, or at column 0 when none was consumed on the current
  // line; used for EOF and for faults found after the offending text was read.
  std::unexpected<SyntaxError> error(std::string message) const {
    return std::unexpected(SyntaxError{std::move(message), {line_, column_}});
  }
  // An error about the character not yet consumed points at that character.
  std::unexpected<SyntaxError> peek_error(std::string message) const {
    // For example, in `[1,]` the comma leaves column_ at 3, so the trailing comma error names
    // column 4, the `]`; at the end of the text there is no such character and nothing is added.
    return std::unexpected(SyntaxError{std::move(message), {line_, column_ + (pos_ < text_.size() ? 1 : 0)}});
  }

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  // Columns count bytes, not characters, so a two-byte UTF-8 sequence moves the column by two;
  // callers check at_end first, since peek and advance index text_ directly.
  void advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
    ++pos_;
  }
  void skip_white_space() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) advance();
  }
  Position here() const { return {line_, column_}; }

  // Every value, nested ones included, is counted before it is parsed, so a document over the
  // bound fails at the first value past it; object keys are not counted. The offset is taken after
  // the leading white space, so offset and length cover the value's own text.
  std::expected<Value, SyntaxError> parse_value(int depth) {
    skip_white_space();
    if (++values_ > max_values_) return peek_error(fmt::format("more than {} values", max_values_));
    const auto start = pos_;
    auto value = parse_value_at(depth);
    if (value) {
      value->offset = start;
      value->length = pos_ - start;
    }
    return value;
  }

  std::expected<Value, SyntaxError> parse_value_at(int depth) {
    if (at_end()) return error("EOF while parsing a value");
    switch (peek()) {
      case 'n': return parse_keyword("null", Value{});
      case 't': {
        Value v;
        v.type = Value::Type::Bool;
        v.boolean = true;
        return parse_keyword("true", std::move(v));
      }
      case 'f': {
        Value v;
        v.type = Value::Type::Bool;
        return parse_keyword("false", std::move(v));
      }
      case '"': {
        auto text = parse_string();
        if (!text) return std::unexpected(text.error());
        Value v = Value::string(std::move(*text));
        v.end = here();
        return v;
      }
      // Depth rises once per opening bracket, so a top-level array or object has depth 1.
      case '[': return parse_array(depth + 1);
      case '{': return parse_object(depth + 1);
      default:
        // Only a minus or a digit can start a number, so `+1` and `.5` fail with expected value.
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parse_number();
        return peek_error("expected value");
    }
  }

  std::expected<Value, SyntaxError> parse_keyword(std::string_view word, Value value) {
    for (const char expected : word) {
      if (at_end()) return error("EOF while parsing a value");
      if (peek() != expected) return peek_error("expected ident");
      advance();
    }
    value.end = here();
    return value;
  }

  // Follows the JSON grammar: an optional minus, then either a lone 0 or a digit run starting with
  // 1 to 9, then an optional fraction and an optional exponent, each needing at least one digit;
  // the literal is kept as text for the reader to classify.
  std::expected<Value, SyntaxError> parse_number() {
    const auto start = pos_;
    if (peek() == '-') advance();
    if (at_end()) return error("EOF while parsing a value");
    if (peek() == '0') {
      advance();
      // A leading zero may not be followed by more digits: `01` fails at the `1`.
      if (!at_end() && peek() >= '0' && peek() <= '9') return peek_error("invalid number");
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    } else {
      return peek_error("invalid number");
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      advance();
      if (at_end()) return error("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) return peek_error("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      advance();
      if (!at_end() && (peek() == '+' || peek() == '-')) advance();
      if (at_end()) return error("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) return peek_error("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    }
    Value v;
    v.type = Value::Type::Number;
    v.text = std::string(text_.substr(start, pos_ - start));
    // Only literals with a fraction or exponent are range checked, so `1e999` fails while an
    // integer literal of any length is kept as it is.
    if (is_float && std::isinf(std::strtod(v.text.c_str(), nullptr))) return error("number out of range");
    v.end = here();
    return v;
  }

  std::expected<unsigned, SyntaxError> parse_hex4() {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return error("EOF while parsing a string");
      const char c = peek();
      unsigned digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return peek_error("invalid escape");
      code = code * 16 + digit;
      advance();
    }
    return code;
  }

  // Called with the opening quote under pos_; returns the decoded text with the closing quote
  // consumed.
  std::expected<std::string, SyntaxError> parse_string() {
    advance();  // the opening quote
    std::string out;
    while (true) {
      if (at_end()) return error("EOF while parsing a string");
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        advance();
        return out;
      }
      // Raw control bytes must be escaped; DEL and bytes from 0x80 up are left to the UTF-8 check
      // below.
      if (c < 0x20) return peek_error("control character (\\u0000-\\u001F) found while parsing a string");
      if (c == '\\') {
        advance();
        if (at_end()) return error("EOF while parsing a string");
        const char e = peek();
        // The escape letter is consumed before it is checked, so an unknown escape is reported at
        // that letter.
        advance();
        switch (e) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            auto code = parse_hex4();
            if (!code) return std::unexpected(code.error());
            unsigned point = *code;
            // A low surrogate cannot open a pair and is refused on its own.
            if (point >= 0xDC00 && point <= 0xDFFF) return error("lone leading surrogate in hex escape");
            if (point >= 0xD800 && point <= 0xDBFF) {
              if (at_end() || peek() != '\\') return error("lone leading surrogate in hex escape");
              advance();
              if (at_end() || peek() != 'u') return error("unexpected end of hex escape");
              advance();
              auto low = parse_hex4();
              if (!low) return std::unexpected(low.error());
              if (*low < 0xDC00 || *low > 0xDFFF) return error("lone leading surrogate in hex escape");
              point = 0x10000 + ((point - 0xD800) << 10) + (*low - 0xDC00);
            }
            append_utf8(out, static_cast<char32_t>(point));
            break;
          }
          default: return error("invalid escape");
        }
        continue;
      }
      // Raw bytes must form valid UTF-8; take one whole sequence at a time.
      const auto length = utf8_sequence_length(text_.substr(pos_));
      if (length == 0) return peek_error("invalid unicode code point");
      out.append(text_.substr(pos_, length));
      for (std::size_t i = 0; i < length; ++i) advance();
    }
  }

  std::expected<Value, SyntaxError> parse_array(int depth) {
    // Checked before the bracket is consumed, so the error points at that bracket.
    if (depth > kMaxDepth) return peek_error("recursion limit exceeded");
    advance();
    Value v;
    v.type = Value::Type::Array;
    skip_white_space();
    if (!at_end() && peek() == ']') {
      advance();
      v.end = here();
      return v;
    }
    while (true) {
      auto item = parse_value(depth);
      if (!item) return item;
      v.items.push_back(std::move(*item));
      skip_white_space();
      if (at_end()) return error("EOF while parsing a list");
      if (peek() == ',') {
        advance();
        skip_white_space();
        // A comma must be followed by another item, so `[1,]` is refused here rather than read as
        // a one-item list.
        if (!at_end() && peek() == ']') return peek_error("trailing comma");
        continue;
      }
      if (peek() == ']') {
        advance();
        v.end = here();
        return v;
      }
      return peek_error("expected `,` or `]`");
    }
  }

  std::expected<Value, SyntaxError> parse_object(int depth) {
    if (depth > kMaxDepth) return peek_error("recursion limit exceeded");
    advance();
    Value v;
    v.type = Value::Type::Object;
    skip_white_space();
    if (!at_end() && peek() == '}') {
      advance();
      v.end = here();
      return v;
    }
    while (true) {
      skip_white_space();
      if (at_end()) return error("EOF while parsing an object");
      if (peek() != '"') return peek_error("key must be a string");
      auto key = parse_string();
      if (!key) return std::unexpected(key.error());
      skip_white_space();
      if (at_end()) return error("EOF while parsing an object");
      if (peek() != ':') return peek_error("expected `:`");
      advance();
      auto member = parse_value(depth);
      if (!member) return member;
      // Repeated keys are all kept in order; RecordReader::open decides whether a repeat matters.
      v.members.emplace_back(std::move(*key), std::move(*member));
      skip_white_space();
      if (at_end()) return error("EOF while parsing an object");
      if (peek() == ',') {
        advance();
        skip_white_space();
        if (!at_end() && peek() == '}') return peek_error("trailing comma");
        continue;
      }
      if (peek() == '}') {
        advance();
        v.end = here();
        return v;
      }
      return peek_error("expected `,` or `}`");
    }
  }

  std::string_view text_;
  std::size_t max_values_;
  std::size_t values_ = 0;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 0;
};

}  // namespace

std::string SyntaxError::text() const { return fmt::format("{} at line {} column {}", message, at.line, at.column); }

// Uses a fresh Parser for each call, so the value count and position start over for every
// document.
std::expected<Value, SyntaxError> parse(std::string_view text, std::size_t max_values) {
  return Parser(text, max_values).parse_document();
}

}  // namespace tessak::json
