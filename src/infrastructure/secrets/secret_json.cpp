/*
 * Writes secrets as ordered JSON objects for the page and reads them back strictly. The reader
 * handles "value" by hand so that an error about it never carries the text that was sent.
 */
#include "infrastructure/secrets/secret_json.hpp"

namespace tessak {

nlohmann::ordered_json secret_to_json(const Secret& secret) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["id"] = secret.id;
  object["name"] = secret.name;
  object["category"] = secret.category;
  // The plain value goes out as its text; an absent value writes no key.
  if (secret.value) object["value"] = secret.value->str();
  if (secret.notes) object["notes"] = *secret.notes;
  object["tags"] = secret.tags;
  object["createdAt"] = secret.created_at;
  object["updatedAt"] = secret.updated_at;
  return object;
}

nlohmann::ordered_json serialize_secrets(const std::vector<Secret>& secrets) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& secret : secrets) array.push_back(secret_to_json(secret));
  return array;
}

}  // namespace tessak

namespace tessak::json {


ReadResult<Secret> Reader<Secret>::read(const Value& value) {
  static constexpr std::string_view fields[] = {"id",    "name", "category",  "value",
                                                "notes", "tags", "createdAt", "updatedAt"};
  // This check comes before `RecordReader::open`, so a string or number sent in place of a secret
  // is named only by its kind.
  if (!value.is_object() && !value.is_array()) return std::unexpected(invalid_type_unquoted(value, "struct Secret"));
  const auto r = TRY(RecordReader::open(value, "Secret", fields));
  Secret secret;
  secret.id = TRY(r.required<std::string>("id"));
  secret.name = TRY(r.required<std::string>("name"));
  secret.category = TRY(r.required<std::string>("category"));
  // Not wrapped in `TRY`: the reader's own error for a mistyped "value" is discarded. It is
  // rebuilt from the given value, found by key in an object or at position 3 in an array, which is
  // where "value" sits in `fields`. Example: "value": 5 fails as "a string" without quoting 5.
  auto plain = r.optional<std::string>("value");
  if (!plain) {
    const Value* given = value.is_object() ? value.find("value") : &value.items[3];
    return std::unexpected(invalid_type_unquoted(*given, "a string"));
  }
  // An absent "value" leaves `secret.value` empty, while a present string is wrapped as
  // `SecretText`.
  if (*plain) secret.value = SecretText(std::move(**plain));
  secret.notes = TRY(r.optional<std::string>("notes"));
  secret.tags = TRY(r.required<std::vector<std::string>>("tags"));
  secret.created_at = TRY(r.required<std::string>("createdAt"));
  secret.updated_at = TRY(r.required<std::string>("updatedAt"));
  return secret;
}

}  // namespace tessak::json
