#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json/read.hpp"
#include "infrastructure/inventory/cluster.hpp"
#include "infrastructure/inventory/server.hpp"

namespace tessak {

// Records as the page receives them: keys in field order, absent optional fields left out,
// lists always present.
nlohmann::ordered_json server_to_json(const Server& server);
nlohmann::ordered_json cluster_to_json(const Cluster& cluster);
nlohmann::ordered_json serialize_servers(const std::vector<Server>& servers);
nlohmann::ordered_json serialize_clusters(const std::vector<Cluster>& clusters);
nlohmann::ordered_json serialize_links(const std::vector<InfraLink>& links);

// Column texts: compact JSON arrays.
std::string links_to_json(const std::vector<InfraLink>& links);
std::string string_list_to_json(const std::vector<std::string>& items);

// Column texts read back leniently: anything that does not read as the whole list, one bad
// element included, is an empty list and never an error.
std::vector<InfraLink> parse_links(std::string_view column_text);
std::vector<std::string> parse_string_list(std::string_view column_text);

}  // namespace tessak

// Strict readers of the records as the page sends them: objects with their camelCase keys or
// arrays of all their field values.
namespace tessak::json {

template <>
struct Reader<InfraLink> {
  static ReadResult<InfraLink> read(const Value& value);
};
template <>
struct Reader<Server> {
  static ReadResult<Server> read(const Value& value);
};
template <>
struct Reader<Cluster> {
  static ReadResult<Cluster> read(const Value& value);
};

}  // namespace tessak::json
