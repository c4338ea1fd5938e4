/*
 * Serialises Json in pretty or compact form, writes pretty files through an atomic file write, and
 * copies documents with their object keys sorted.
 */
#include "common/json/write.hpp"

#include <algorithm>

#include "common/files.hpp"

namespace tessak::json {

// Invalid UTF-8 inside a string is written with replacement characters rather than failing
// the whole write.
std::string to_pretty(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

// An indent of -1 selects nlohmann's compact form with no newlines or spaces; invalid UTF-8 is
// replaced, as in to_pretty.
std::string to_compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Status write_pretty_file(const std::filesystem::path& path, const Json& value) {
  return write_file_atomic(path, to_pretty(value));
}

Json with_sorted_keys(const Json& value) {
  if (value.is_array()) {
    auto out = Json::array();
    for (const auto& item : value) out.push_back(with_sorted_keys(item));
    return out;
  }
  if (!value.is_object()) return value;
  std::vector<std::string> keys;
  for (const auto& [key, item] : value.items()) keys.push_back(key);
  // Rebuilding from the sorted key list gives ascending insertion order, since the object keeps
  // the order its keys are inserted in.
  std::sort(keys.begin(), keys.end());
  auto out = Json::object();
  for (const auto& key : keys) out[key] = with_sorted_keys(value.at(key));
  return out;
}

}  // namespace tessak::json
