#pragma once

#include <charconv>
#include <concepts>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "common/json/record.hpp"
#include "common/json/write.hpp"
#include "common/unicode_text.hpp"

// The compact form of a value written straight as text, driven by the same record description
// as the tree writer and byte for byte what `to_compact(json::write(value))` gives. A listing of
// thousands of records spends more time building and walking the tree than reading its rows;
// this writer builds none. Types without a text writer of their own go through the tree.
namespace tessak::json {

// Compact JSON text that is already written, handed on unchanged.
struct CompactText {
  std::string text;
};

template <class T>
struct TextWriter {
  static void append(std::string& out, const T& value) { out += to_compact(json::write(value)); }
};

template <class T>
void append_compact(std::string& out, const T& value) {
  TextWriter<T>::append(out, value);
}

// With `expected_size`, room for that much text is made at once: a long answer grown step by
// step costs more in fresh pages of memory than in the writing itself.
template <class T>
CompactText compact_text(const T& value, std::size_t expected_size = 0) {
  CompactText written;
  written.text.reserve(expected_size);
  append_compact(written.text, value);
  return written;
}

namespace detail {

// The escapes of the tree writer: the quote, the backslash, the five short control escapes
// and \u00xx for the other control characters; everything else, DEL and non-ASCII included,
// as it is.
inline void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text.data() + plain_from, i - plain_from);
    plain_from = i + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
  }
  out.append(text.data() + plain_from, text.size() - plain_from);
  out += '"';
}

}  // namespace detail

// Text that is not valid UTF-8 is rare and its replacement rules are the tree writer's own, so
// such text is left to it.
inline void append_compact_string(std::string& out, std::string_view text) {
  if (is_valid_utf8(text)) {
    detail::append_escaped(out, text);
  } else {
    out += to_compact(Json(std::string(text)));
  }
}

template <>
struct TextWriter<std::string> {
  static void append(std::string& out, const std::string& value) { append_compact_string(out, value); }
};

template <>
struct TextWriter<std::filesystem::path> {
  static void append(std::string& out, const std::filesystem::path& value) {
    detail::append_escaped(out, path_text(value));
  }
};

template <>
struct TextWriter<bool> {
  static void append(std::string& out, bool value) { out += value ? "true" : "false"; }
};

template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>)
struct TextWriter<T> {
  static void append(std::string& out, T value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
  }
};

template <class T>
struct TextWriter<std::optional<T>> {
  static void append(std::string& out, const std::optional<T>& value) {
    if (value) {
      append_compact(out, *value);
    } else {
      out += "null";
    }
  }
};

template <class T>
struct TextWriter<std::vector<T>> {
  static void append(std::string& out, const std::vector<T>& items) {
    out += '[';
    bool first = true;
    for (const auto& item : items) {
      if (!first) out += ',';
      first = false;
      append_compact(out, item);
    }
    out += ']';
  }
};

namespace detail {

inline void append_key(std::string& out, std::string_view key, bool& first) {
  if (!first) out += ',';
  first = false;
  append_escaped(out, key);
  out += ':';
}

// Required, defaulted and fallback fields: always written.
template <class Field, class R>
void append_field(std::string& out, const Field& field, const R& record, bool& first) {
  append_key(out, field.key, first);
  append_compact(out, record.*field.member);
}

template <class R, class T>
void append_field(std::string& out, const OptionalField<R, T>& field, const R& record, bool& first) {
  const auto& value = record.*field.member;
  if (value) {
    append_key(out, field.key, first);
    append_compact(out, *value);
  } else if (field.absent == WhenAbsent::null) {
    append_key(out, field.key, first);
    out += "null";
  }
}

}  // namespace detail

template <DescribedRecord R>
struct TextWriter<R> {
  static void append(std::string& out, const R& record) {
    static_assert(detail::keys_distinct(Describe<R>::record.keys), "a record describes one key twice");
    out += '{';
    bool first = true;
    std::apply([&](const auto&... field) { (detail::append_field(out, field, record, first), ...); },
               Describe<R>::record.fields);
    out += '}';
  }
};

}  // namespace tessak::json
