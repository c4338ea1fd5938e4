#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tessak::desktop {

// Compact JSON text; invalid UTF-8 is replaced rather than thrown on.
template <class Json>
std::string compact_json(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline std::string json_string(std::string_view text) {
  return compact_json(nlohmann::json(std::string(text)));
}

}  // namespace tessak::desktop
