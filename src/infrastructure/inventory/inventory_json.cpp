/*
 * Converts servers, clusters and their links between C++ records and JSON in two forms: ordered
 * objects with camelCase keys for the page, and compact array text for the database's list
 * columns. The writers build each object key by key, so keys appear in insertion order;
 * `put_optional` and `string_list` keep the rule that empty optionals vanish while lists stay
 * present. The column helpers turn any failure into an empty list in either direction. The
 * `Reader` specializations go the other way for page input, stopping at the first field that is
 * missing or has the wrong type.
 */
#include "infrastructure/inventory/inventory_json.hpp"

#include "common/json/parse.hpp"

namespace tessak {
namespace {

using nlohmann::ordered_json;

// An empty optional writes no key at all rather than a null, so for example a server without a key
// path has no "keyPath" member.
void put_optional(ordered_json& object, const char* key, const std::optional<std::string>& value) {
  if (value) object[key] = *value;
}

// Starting from `array()` matters: a default `ordered_json` is null, so an empty vector would
// otherwise be written as null instead of `[]`.
ordered_json string_list(const std::vector<std::string>& items) {
  ordered_json array = ordered_json::array();
  for (const auto& item : items) array.push_back(item);
  return array;
}

// A column write must never fail the save; an unwritable list stores as empty.
std::string dump_or_empty_list(const ordered_json& value) {
  // With nlohmann's default error handler, `dump()` throws on a string that is not valid UTF-8;
  // that is the case turned into the empty list here.
  try {
    return value.dump();
  } catch (const nlohmann::json::exception&) {
    return "[]";
  }
}

}  // namespace

// Each link becomes an object with "label" first, then "url". The result is an array even when
// `links` is empty.
ordered_json serialize_links(const std::vector<InfraLink>& links) {
  ordered_json array = ordered_json::array();
  for (const auto& link : links) {
    ordered_json object = ordered_json::object();
    object["label"] = link.label;
    object["url"] = link.url;
    array.push_back(std::move(object));
  }
  return array;
}

// The keys follow `Server`'s field order because `ordered_json` keeps insertion order. Example: a
// server with no key path, no notes and no tags gets no "keyPath" or "notes" key, but does get
// "tags": [], and "port" is a JSON number.
ordered_json server_to_json(const Server& server) {
  ordered_json object = ordered_json::object();
  object["id"] = server.id;
  object["name"] = server.name;
  object["environment"] = server.environment;
  object["host"] = server.host;
  object["port"] = server.port;
  object["username"] = server.username;
  object["authType"] = server.auth_type;
  put_optional(object, "keyPath", server.key_path);
  put_optional(object, "credentialSecretId", server.credential_secret_id);
  put_optional(object, "description", server.description);
  put_optional(object, "notes", server.notes);
  object["tags"] = string_list(server.tags);
  object["links"] = serialize_links(server.links);
  object["linkedSecretIds"] = string_list(server.linked_secret_ids);
  put_optional(object, "groupId", server.group_id);
  put_optional(object, "lastUsedAt", server.last_used_at);
  object["createdAt"] = server.created_at;
  return object;
}

// `namespace_name` is written under the key "namespace", and `auto_discovered` as a JSON boolean.
ordered_json cluster_to_json(const Cluster& cluster) {
  ordered_json object = ordered_json::object();
  object["id"] = cluster.id;
  object["name"] = cluster.name;
  object["context"] = cluster.context;
  object["namespace"] = cluster.namespace_name;
  object["kubeconfigPath"] = cluster.kubeconfig_path;
  object["distribution"] = cluster.distribution;
  object["autoDiscovered"] = cluster.auto_discovered;
  put_optional(object, "notes", cluster.notes);
  object["tags"] = string_list(cluster.tags);
  object["links"] = serialize_links(cluster.links);
  put_optional(object, "lastUsedAt", cluster.last_used_at);
  object["createdAt"] = cluster.created_at;
  return object;
}

ordered_json serialize_servers(const std::vector<Server>& servers) {
  ordered_json array = ordered_json::array();
  for (const auto& server : servers) array.push_back(server_to_json(server));
  return array;
}

ordered_json serialize_clusters(const std::vector<Cluster>& clusters) {
  ordered_json array = ordered_json::array();
  for (const auto& cluster : clusters) array.push_back(cluster_to_json(cluster));
  return array;
}

// `dump()` with no indent gives compact text, so one link labelled "Docs" with URL "x" is stored
// as [{"label":"Docs","url":"x"}].
std::string links_to_json(const std::vector<InfraLink>& links) { return dump_or_empty_list(serialize_links(links)); }

std::string string_list_to_json(const std::vector<std::string>& items) {
  return dump_or_empty_list(string_list(items));
}

namespace {

// There are two failure points: text that is not JSON at all, and JSON that does not read as a
// `std::vector<T>`. Both give an empty vector, and the error is dropped, so a caller cannot tell a
// corrupt column from an empty one.
template <class T>
std::vector<T> parse_list_or_empty(std::string_view column_text) {
  const auto parsed = json::parse(column_text);
  if (!parsed) return {};
  auto list = json::read<std::vector<T>>(*parsed);
  if (!list) return {};
  return std::move(*list);
}

}  // namespace

std::vector<InfraLink> parse_links(std::string_view column_text) { return parse_list_or_empty<InfraLink>(column_text); }

std::vector<std::string> parse_string_list(std::string_view column_text) {
  return parse_list_or_empty<std::string>(column_text);
}

}  // namespace tessak

namespace tessak::json {

// `TRY` returns the first error it meets, so an object lacking both "label" and "url" is reported
// only for "label".
ReadResult<InfraLink> Reader<InfraLink>::read(const Value& value) {
  static constexpr std::string_view fields[] = {"label", "url"};
  const auto r = TRY(RecordReader::open(value, "InfraLink", fields));
  InfraLink link;
  link.label = TRY(r.required<std::string>("label"));
  link.url = TRY(r.required<std::string>("url"));
  return link;
}

ReadResult<Server> Reader<Server>::read(const Value& value) {
  static constexpr std::string_view fields[] = {
      "id",    "name",  "environment",     "host",    "port",       "username",  "authType",  "keyPath", "credentialSecretId",
      "description", "notes", "tags", "links", "linkedSecretIds", "groupId", "lastUsedAt", "createdAt"};
  const auto r = TRY(RecordReader::open(value, "Server", fields));
  Server server;
  server.id = TRY(r.required<std::string>("id"));
  server.name = TRY(r.required<std::string>("name"));
  server.environment = TRY(r.required<std::string>("environment"));
  server.host = TRY(r.required<std::string>("host"));
  server.port = TRY(r.required<std::uint16_t>("port"));
  server.username = TRY(r.required<std::string>("username"));
  server.auth_type = TRY(r.required<std::string>("authType"));
  // Optional keys may be left out, while the three lists must be present even when empty, which is
  // what `server_to_json` always writes.
  server.key_path = TRY(r.optional<std::string>("keyPath"));
  server.credential_secret_id = TRY(r.optional<std::string>("credentialSecretId"));
  server.description = TRY(r.optional<std::string>("description"));
  server.notes = TRY(r.optional<std::string>("notes"));
  server.tags = TRY(r.required<std::vector<std::string>>("tags"));
  server.links = TRY(r.required<std::vector<InfraLink>>("links"));
  server.linked_secret_ids = TRY(r.required<std::vector<std::string>>("linkedSecretIds"));
  server.group_id = TRY(r.optional<std::string>("groupId"));
  server.last_used_at = TRY(r.optional<std::string>("lastUsedAt"));
  server.created_at = TRY(r.required<std::string>("createdAt"));
  return server;
}

ReadResult<Cluster> Reader<Cluster>::read(const Value& value) {
  static constexpr std::string_view fields[] = {"id",           "name",           "context", "namespace",
                                                "kubeconfigPath", "distribution", "autoDiscovered", "notes",
                                                "tags",         "links",          "lastUsedAt", "createdAt"};
  const auto r = TRY(RecordReader::open(value, "Cluster", fields));
  Cluster cluster;
  cluster.id = TRY(r.required<std::string>("id"));
  cluster.name = TRY(r.required<std::string>("name"));
  cluster.context = TRY(r.required<std::string>("context"));
  cluster.namespace_name = TRY(r.required<std::string>("namespace"));
  cluster.kubeconfig_path = TRY(r.required<std::string>("kubeconfigPath"));
  cluster.distribution = TRY(r.required<std::string>("distribution"));
  // "autoDiscovered" must be a JSON boolean.
  cluster.auto_discovered = TRY(r.required<bool>("autoDiscovered"));
  cluster.notes = TRY(r.optional<std::string>("notes"));
  cluster.tags = TRY(r.required<std::vector<std::string>>("tags"));
  cluster.links = TRY(r.required<std::vector<InfraLink>>("links"));
  cluster.last_used_at = TRY(r.optional<std::string>("lastUsedAt"));
  cluster.created_at = TRY(r.required<std::string>("createdAt"));
  return cluster;
}

}  // namespace tessak::json
