#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/files.hpp"
#include "common/json/parse.hpp"
#include "common/json/value.hpp"

// Typed reading of parsed JSON with the messages users and callers see:
// "missing field `x`", "duplicate field `x`", "invalid type: string \"80\", expected u16",
// "invalid value: integer `70000`, expected u16", "unknown variant `x`, expected one of …".
namespace tessak::json {

struct ReadError {
  std::string message;
  Position at;
  // The message, with " at line L column C" when the value was read from text.
  std::string text_with_position() const;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

// "string \"80\"", "integer `5`", "floating point `80.5`", "boolean `true`", "null",
// "sequence", "map".
std::string describe(const Value& value);
ReadError invalid_type(const Value& value, std::string_view expected);
// For values that may be secrets: the message names only the kind ("integer", "string"),
// never the value itself.
std::string_view describe_kind(const Value& value);
ReadError invalid_type_unquoted(const Value& value, std::string_view expected);
// The same error with the quoted value replaced by its kind.
ReadError without_value(ReadError error, const Value& value);
ReadError invalid_value(const Value& value, std::string_view expected);
ReadError unknown_variant(const Value& value, std::span<const std::string_view> variants);

template <class T>
struct Reader;

template <class T>
ReadResult<T> read(const Value& value) {
  return Reader<T>::read(value);
}

// A type that reads itself with `static ReadResult<T> read_json(const Value&)`: for values
// with a reading of their own. A record is described by its field table instead (record.hpp).
template <class T>
concept JsonRecord = requires(const Value& v) {
  { T::read_json(v) } -> std::same_as<ReadResult<T>>;
};

template <JsonRecord T>
struct Reader<T> {
  static ReadResult<T> read(const Value& value) { return T::read_json(value); }
};

template <>
struct Reader<Value> {
  static ReadResult<Value> read(const Value& value) { return value; }
};
template <>
struct Reader<std::string> {
  static ReadResult<std::string> read(const Value& value);
};
template <>
struct Reader<bool> {
  static ReadResult<bool> read(const Value& value);
};
template <>
struct Reader<double> {
  static ReadResult<double> read(const Value& value);
};
// Scores and other 32-bit numbers: read as a double, then narrowed.
template <>
struct Reader<float> {
  static ReadResult<float> read(const Value& value) {
    auto number = Reader<double>::read(value);
    if (!number) return std::unexpected(std::move(number).error());
    return static_cast<float>(*number);
  }
};

namespace detail {
ReadResult<std::uint64_t> read_unsigned(const Value& value, std::uint64_t max, std::string_view name);
ReadResult<std::int64_t> read_signed(const Value& value, std::int64_t min, std::int64_t max, std::string_view name);
}  // namespace detail

#define TESSAK_JSON_UNSIGNED_READER(type, name)                                          \
  template <>                                                                           \
  struct Reader<type> {                                                                 \
    static ReadResult<type> read(const Value& value) {                                  \
      auto n = detail::read_unsigned(value, std::numeric_limits<type>::max(), name);    \
      if (!n) return std::unexpected(std::move(n).error());                             \
      return static_cast<type>(*n);                                                     \
    }                                                                                   \
  };
TESSAK_JSON_UNSIGNED_READER(std::uint8_t, "u8")
TESSAK_JSON_UNSIGNED_READER(std::uint16_t, "u16")
TESSAK_JSON_UNSIGNED_READER(std::uint32_t, "u32")
TESSAK_JSON_UNSIGNED_READER(std::uint64_t, "u64")
#undef TESSAK_JSON_UNSIGNED_READER

template <>
struct Reader<std::int64_t> {
  static ReadResult<std::int64_t> read(const Value& value) {
    return detail::read_signed(value, std::numeric_limits<std::int64_t>::min(),
                               std::numeric_limits<std::int64_t>::max(), "i64");
  }
};
template <>
struct Reader<std::int32_t> {
  static ReadResult<std::int32_t> read(const Value& value) {
    auto n = detail::read_signed(value, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max(), "i32");
    if (!n) return std::unexpected(std::move(n).error());
    return static_cast<std::int32_t>(*n);
  }
};

// Null reads as absent.
template <class T>
struct Reader<std::optional<T>> {
  static ReadResult<std::optional<T>> read(const Value& value) {
    if (value.is_null()) return std::optional<T>{};
    auto inner = json::read<T>(value);
    if (!inner) return std::unexpected(std::move(inner).error());
    return std::optional<T>(std::move(*inner));
  }
};

template <class T>
struct Reader<std::vector<T>> {
  static ReadResult<std::vector<T>> read(const Value& value) {
    if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
    std::vector<T> out;
    out.reserve(value.items.size());
    for (const auto& item : value.items) {
      auto element = json::read<T>(item);
      if (!element) return std::unexpected(std::move(element).error());
      out.push_back(std::move(*element));
    }
    return out;
  }
};

// Reads a value written as one of a fixed set of names.
template <class E>
ReadResult<E> read_variant(const Value& value, std::string_view type_name,
                           std::span<const std::pair<std::string_view, E>> variants) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "enum " + std::string(type_name)));
  for (const auto& [name, e] : variants) {
    if (name == value.text) return e;
  }
  std::vector<std::string_view> names;
  for (const auto& [name, e] : variants) names.push_back(name);
  return std::unexpected(unknown_variant(value, names));
}

// Reads a record given as an object with its keys (other keys ignored, a repeated known key
// refused) or as an array of its field values in field order.
class RecordReader {
 public:
  static ReadResult<RecordReader> open(const Value& value, std::string_view record_name,
                                       std::span<const std::string_view> fields);

  bool has(std::string_view field) const { return lookup(field) != nullptr; }

  // Present: the field's value through the given reader.
  template <class T>
  ReadResult<T> required_with(std::string_view field, ReadResult<T> (*read_value)(const Value&)) const {
    const Value* v = lookup(field);
    if (!v) return std::unexpected(missing(field));
    return read_value(*v);
  }

  // Absent and null both read as absent.
  template <class T>
  ReadResult<std::optional<T>> optional_with(std::string_view field,
                                             ReadResult<T> (*read_value)(const Value&)) const {
    const Value* v = lookup(field);
    if (!v || v->is_null()) return std::optional<T>{};
    auto inner = read_value(*v);
    if (!inner) return std::unexpected(std::move(inner).error());
    return std::optional<T>(std::move(*inner));
  }

 private:
  RecordReader(const Value& value, std::string_view name, std::span<const std::string_view> fields)
      : value_(&value), name_(name), fields_(fields) {}
  const Value* lookup(std::string_view field) const;
  ReadError missing(std::string_view field) const;

  const Value* value_;
  std::string_view name_;
  std::span<const std::string_view> fields_;
};

// Parses and reads in one step; a failure is an Other error with the reader's message and,
// for text, " at line L column C".
template <class T>
Result<T> read_text(std::string_view text, std::size_t max_values = std::numeric_limits<std::size_t>::max()) {
  auto parsed = parse(text, max_values);
  if (!parsed) return fail(AppError::other(parsed.error().text()));
  auto value = json::read<T>(*parsed);
  if (!value) return fail(AppError::other(value.error().text_with_position()));
  return std::move(*value);
}

// Reads a JSON file; a file-system failure is an Io error.
template <class T>
Result<T> read_file(const std::filesystem::path& path) {
  auto text = read_file_text(path);
  if (!text) return fail(std::move(text).error());
  return read_text<T>(*text);
}

}  // namespace tessak::json
