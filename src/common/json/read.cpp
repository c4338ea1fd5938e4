/*
 * Turns parsed Value nodes into C++ values and builds the error message for each failure. classify
 * sorts a number literal into an unsigned or negative 64-bit integer or a double. That choice
 * decides what each integer reader accepts and how the number is described in messages.
 * RecordReader checks an object or array once in open, then finds each described field by key or
 * by position, and missing reports a field that is not there. Errors carry the end position of the
 * offending value.
 */
#include "common/json/read.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace tessak::json {
namespace {

// A literal with no fraction or exponent is tried as an integer first, even one too large for 64
// bits.
bool is_integral_literal(const std::string& literal) { return literal.find_first_of(".eE") == std::string::npos; }

// Numbers as the reader classifies them: an integer that fits 64 bits, else a float.
struct Number {
  // Only the member matching kind is meaningful; the others stay 0.
  enum class Kind { Unsigned, Negative, Float } kind;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

// For example, `-5` gives Negative with i = -5 and `7` gives Unsigned with u = 7, while
// `18446744073709551616` overflows uint64 and falls back to Float.
Number classify(const std::string& literal) {
  const char* first = literal.data();
  const char* last = first + literal.size();
  if (is_integral_literal(literal)) {
    if (literal.starts_with('-')) {
      std::int64_t i;
      if (std::from_chars(first, last, i).ec == std::errc{}) return {Number::Kind::Negative, 0, i, 0};
    } else {
      std::uint64_t u;
      if (std::from_chars(first, last, u).ec == std::errc{}) return {Number::Kind::Unsigned, u, 0, 0};
    }
  }
  // Literals with a fraction or exponent, and integers outside the 64-bit ranges, end up here as a
  // double.
  return {Number::Kind::Float, 0, 0, std::strtod(literal.c_str(), nullptr)};
}

std::string float_text(double f) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
  std::string text(buffer, result.ptr);
  // Keeps a whole float distinct from an integer in messages, so 3.0 prints as `3.0` rather than
  // `3`; the `n` leaves `inf` and `nan` as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string ReadError::text_with_position() const {
  // A line of 0 marks an error with no position, which is shown as the bare message.
  if (at.line == 0) return message;
  return fmt::format("{} at line {} column {}", message, at.line, at.column);
}

// Names the value together with its content, for messages such as `invalid type: integer `5`,
// expected a string`.
std::string describe(const Value& value) {
  switch (value.type) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return fmt::format("boolean `{}`", value.boolean ? "true" : "false");
    case Value::Type::Number: {
      const auto n = classify(value.text);
      switch (n.kind) {
        case Number::Kind::Unsigned: return fmt::format("integer `{}`", n.u);
        case Number::Kind::Negative: return fmt::format("integer `{}`", n.i);
        case Number::Kind::Float: return fmt::format("floating point `{}`", float_text(n.f));
      }
      return "number";
    }
    case Value::Type::String: return "string " + debug_quote(value.text);
    case Value::Type::Array: return "sequence";
    case Value::Type::Object: return "map";
  }
  return "value";
}

ReadError invalid_type(const Value& value, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", describe(value), expected), value.end};
}

std::string_view describe_kind(const Value& value) {
  switch (value.type) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "boolean";
    case Value::Type::Number: return "number";
    case Value::Type::String: return "string";
    case Value::Type::Array: return "sequence";
    case Value::Type::Object: return "map";
  }
  return "value";
}

ReadError invalid_type_unquoted(const Value& value, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", describe_kind(value), expected), value.end};
}

// Swaps the quoted description for the bare kind, so `integer `5`` becomes `number`. Only the
// first occurrence is replaced, and an error that never quoted the value comes back unchanged.
ReadError without_value(ReadError error, const Value& value) {
  const auto quoted = describe(value);
  if (const auto at = error.message.find(quoted); at != std::string::npos) {
    error.message.replace(at, quoted.size(), describe_kind(value));
  }
  return error;
}

ReadError invalid_value(const Value& value, std::string_view expected) {
  return {fmt::format("invalid value: {}, expected {}", describe(value), expected), value.end};
}

// For example, with variants a and b the message reads `unknown variant `x`, expected `a` or `b``,
// where x is value.text.
ReadError unknown_variant(const Value& value, std::span<const std::string_view> variants) {
  std::string expected;
  if (variants.empty()) {
    expected = "there are no variants";
  } else if (variants.size() == 1) {
    expected = fmt::format("expected `{}`", variants[0]);
  } else if (variants.size() == 2) {
    expected = fmt::format("expected `{}` or `{}`", variants[0], variants[1]);
  } else {
    expected = "expected one of ";
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (i) expected += ", ";
      expected += fmt::format("`{}`", variants[i]);
    }
  }
  return {fmt::format("unknown variant `{}`, {}", value.text, expected), value.end};
}

ReadResult<std::string> Reader<std::string>::read(const Value& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.text;
}

ReadResult<bool> Reader<bool>::read(const Value& value) {
  if (value.type != Value::Type::Bool) return std::unexpected(invalid_type(value, "a boolean"));
  return value.boolean;
}

// Integer literals are accepted too and converted, so `3` reads as 3.0.
ReadResult<double> Reader<double>::read(const Value& value) {
  if (value.type != Value::Type::Number) return std::unexpected(invalid_type(value, "f64"));
  const auto n = classify(value.text);
  switch (n.kind) {
    case Number::Kind::Unsigned: return static_cast<double>(n.u);
    case Number::Kind::Negative: return static_cast<double>(n.i);
    case Number::Kind::Float: return n.f;
  }
  return n.f;
}

namespace detail {

// A negative integer or one above max is an invalid value, and any float literal, even `1.0`, is
// an invalid type; for example, 300 with max 255 fails as an invalid value.
ReadResult<std::uint64_t> read_unsigned(const Value& value, std::uint64_t max, std::string_view name) {
  if (value.type != Value::Type::Number) return std::unexpected(invalid_type(value, name));
  const auto n = classify(value.text);
  switch (n.kind) {
    case Number::Kind::Unsigned:
      if (n.u > max) return std::unexpected(invalid_value(value, name));
      return n.u;
    case Number::Kind::Negative: return std::unexpected(invalid_value(value, name));
    case Number::Kind::Float: return std::unexpected(invalid_type(value, name));
  }
  return std::unexpected(invalid_type(value, name));
}

// Positive literals arrive as Unsigned and are compared with max before the cast, so a value above
// the int64 range cannot wrap.
ReadResult<std::int64_t> read_signed(const Value& value, std::int64_t min, std::int64_t max, std::string_view name) {
  if (value.type != Value::Type::Number) return std::unexpected(invalid_type(value, name));
  const auto n = classify(value.text);
  switch (n.kind) {
    case Number::Kind::Unsigned:
      if (n.u > static_cast<std::uint64_t>(max)) return std::unexpected(invalid_value(value, name));
      return static_cast<std::int64_t>(n.u);
    case Number::Kind::Negative:
      if (n.i < min) return std::unexpected(invalid_value(value, name));
      return n.i;
    case Number::Kind::Float: return std::unexpected(invalid_type(value, name));
  }
  return std::unexpected(invalid_type(value, name));
}

}  // namespace detail

// For an object, only keys named in fields are checked for repeats, and the error sits at the end
// of the second occurrence; unknown keys, repeated or not, are passed over. For an array, more
// elements than fields fail here, while fewer are allowed and reported later by missing.
ReadResult<RecordReader> RecordReader::open(const Value& value, std::string_view record_name,
                                            std::span<const std::string_view> fields) {
  const auto expected = fmt::format("struct {}", record_name);
  if (value.is_object()) {
    for (std::size_t i = 0; i < value.members.size(); ++i) {
      const auto& key = value.members[i].first;
      bool known = false;
      for (const auto f : fields) known = known || f == key;
      if (!known) continue;
      for (std::size_t j = 0; j < i; ++j) {
        if (value.members[j].first == key) {
          return std::unexpected(ReadError{fmt::format("duplicate field `{}`", key), value.members[i].second.end});
        }
      }
    }
    return RecordReader(value, record_name, fields);
  }
  if (value.is_array()) {
    if (value.items.size() > fields.size()) {
      return std::unexpected(ReadError{
          fmt::format("invalid length {}, expected fewer elements in array", value.items.size()), value.end});
    }
    return RecordReader(value, record_name, fields);
  }
  return std::unexpected(invalid_type(value, expected));
}

// An array is read by position: the field's index in fields picks the element, and a field past
// the array's end or absent from fields answers nullptr.
const Value* RecordReader::lookup(std::string_view field) const {
  if (value_->is_object()) return value_->find(field);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i] == field) return i < value_->items.size() ? &value_->items[i] : nullptr;
  }
  return nullptr;
}

// For an array, a missing field means the array was too short, so the message gives its length and
// the field count instead of the field's name.
ReadError RecordReader::missing(std::string_view field) const {
  if (value_->is_array()) {
    return {fmt::format("invalid length {}, expected struct {} with {} elements", value_->items.size(), name_,
                        fields_.size()),
            value_->end};
  }
  return {fmt::format("missing field `{}`", field), value_->end};
}

}  // namespace tessak::json
