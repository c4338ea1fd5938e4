#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "common/error.hpp"

namespace tessak::json {

using Json = nlohmann::ordered_json;

// Files: two-space indentation, no newline after the last brace.
std::string to_pretty(const Json& value);
// Replies, signatures and the wire: no white space at all.
std::string to_compact(const Json& value);

// Writes a record file atomically in its pretty form.
Status write_pretty_file(const std::filesystem::path& path, const Json& value);

// Copies the value with the keys of every object, at every depth, in ascending order.
Json with_sorted_keys(const Json& value);

}  // namespace tessak::json
