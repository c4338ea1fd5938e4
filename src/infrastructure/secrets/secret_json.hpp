#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "common/json/read.hpp"
#include "infrastructure/secrets/secret.hpp"

namespace tessak {

// Keys in field order; `value` and `notes` left out when absent.
nlohmann::ordered_json secret_to_json(const Secret& secret);
nlohmann::ordered_json serialize_secrets(const std::vector<Secret>& secrets);

}  // namespace tessak

namespace tessak::json {

template <>
struct Reader<Secret> {
  static ReadResult<Secret> read(const Value& value);
};

}  // namespace tessak::json
