/*
 * Looks up object members and converts a parsed Value into an ordered nlohmann document, turning
 * each number literal back into a signed integer, an unsigned integer or a floating number.
 */
#include "common/json/value.hpp"

#include <charconv>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace tessak::json {

// A linear scan in written order, so with repeated keys the first one wins here, while
// to_ordered_json keeps the last.
const Value* Value::find(std::string_view key) const {
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}

Value Value::string(std::string text) {
  Value v;
  v.type = Type::String;
  v.text = std::move(text);
  return v;
}

nlohmann::ordered_json to_ordered_json(const Value& value) {
  switch (value.type) {
    case Value::Type::Null: return nullptr;
    case Value::Type::Bool: return value.boolean;
    case Value::Type::String: return value.text;
    case Value::Type::Number: {
      const auto& t = value.text;
      // A literal without '.', 'e' or 'E' is tried as an integer: "-5" becomes int64, "70000"
      // becomes uint64, and one too large for either falls through to strtod.
      const bool integral = t.find_first_of(".eE") == std::string::npos;
      if (integral) {
        if (t.starts_with('-')) {
          std::int64_t n;
          if (std::from_chars(t.data(), t.data() + t.size(), n).ec == std::errc{}) return n;
        } else {
          std::uint64_t n;
          if (std::from_chars(t.data(), t.data() + t.size(), n).ec == std::errc{}) return n;
        }
      }
      return std::strtod(t.c_str(), nullptr);
    }
    case Value::Type::Array: {
      auto out = nlohmann::ordered_json::array();
      for (const auto& item : value.items) out.push_back(to_ordered_json(item));
      return out;
    }
    case Value::Type::Object: {
      auto out = nlohmann::ordered_json::object();
      for (const auto& [k, v] : value.members) out[k] = to_ordered_json(v);
      return out;
    }
  }
  return nullptr;
}

}  // namespace tessak::json
