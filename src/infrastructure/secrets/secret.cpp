/*
 * Reads secret texts and `Secret` records from JSON, rejecting a value of the wrong kind through
 * `invalid_type_unquoted` before any field is read.
 */
#include "infrastructure/secrets/secret.hpp"

namespace tessak::json {

ReadResult<SecretText> Reader<SecretText>::read(const Value& value) {
  if (!value.is_string()) return std::unexpected(invalid_type_unquoted(value, "a string"));
  return SecretText(value.text);
}

ReadResult<Secret> Reader<Secret>::read(const Value& value) {
  if (!value.is_object() && !value.is_array()) return std::unexpected(invalid_type_unquoted(value, "struct Secret"));
  return read_record<Secret>(value);
}

}  // namespace tessak::json
