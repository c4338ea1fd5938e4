#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tessak::json {

// Where the reader stood after a value: line from 1, column = characters read on that line.
// A zero line means the value was not read from text.
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
};

// A JSON value exactly as it was written: object members keep their order and their
// duplicates, numbers keep their literal, and every value remembers where it ended, so that a
// typed reader can refuse a repeated key and point at the place of a bad value.
struct Value {
  enum class Type { Null, Bool, Number, String, Array, Object };
  using Member = std::pair<std::string, Value>;

  Type type = Type::Null;
  bool boolean = false;
  std::string text;  // the string's content, or the number's literal
  std::vector<Value> items;
  std::vector<Member> members;
  Position end;
  // Where the value's text lies in the parsed document, so that a transport can hand a part of
  // a message on without rewriting it.
  std::size_t offset = 0;
  std::size_t length = 0;

  bool is_null() const { return type == Type::Null; }
  bool is_object() const { return type == Type::Object; }
  bool is_array() const { return type == Type::Array; }
  bool is_string() const { return type == Type::String; }

  // The first member with this key, or null when there is none.
  const Value* find(std::string_view key) const;

  static Value string(std::string text);
};

// Converts for storing and writing. Repeated keys keep the last value, as a map would.
nlohmann::ordered_json to_ordered_json(const Value& value);

}  // namespace tessak::json
