#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/json/record.hpp"
#include "common/secret_text.hpp"

namespace tessak {

// A vault secret as the page sees it. `value` is the plain value: it exists only in memory,
// on its way to or from the page.
struct Secret {
  std::string id;
  std::string name;
  std::string category;
  std::optional<SecretText> value;
  std::optional<std::string> notes;
  std::vector<std::string> tags;
  std::string created_at;
  std::string updated_at;

  bool operator==(const Secret&) const = default;
};

namespace json {

// A secret value is written as its text; an error reading one names only the kind of value
// given, never the value.
template <>
struct Reader<SecretText> {
  static ReadResult<SecretText> read(const Value& value);
};
template <>
struct Writer<SecretText> {
  static Json write(const SecretText& text) { return Json(text.str()); }
};

// `value` and `notes` are left out when absent.
template <>
struct Describe<Secret> {
  static constexpr auto record = describe_record<Secret>(
      "Secret", required("id", &Secret::id), required("name", &Secret::name),
      required("category", &Secret::category), optional("value", &Secret::value),
      optional("notes", &Secret::notes), required("tags", &Secret::tags), required("createdAt", &Secret::created_at),
      required("updatedAt", &Secret::updated_at));
};

// The record's own reader, but a value that is not a record is named only by its kind.
template <>
struct Reader<Secret> {
  static ReadResult<Secret> read(const Value& value);
};

}  // namespace json
}  // namespace tessak
