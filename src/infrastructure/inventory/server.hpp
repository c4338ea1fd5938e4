/*
 * Defines the link and server records of the inventory. The `Describe` specializations give the
 * JSON record machinery each field's key and whether it is required or optional.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json/record.hpp"

namespace tessak {

// One link shown with a server or cluster; neither part is checked.
struct InfraLink {
  std::string label;
  std::string url;

  // Defaulted equality compares `label`, then `url`, exactly.
  bool operator==(const InfraLink&) const = default;
};

// Both parts of a link are required keys.
template <>
struct json::Describe<InfraLink> {
  static constexpr auto record = json::describe_record<InfraLink>(
      "InfraLink", json::required("label", &InfraLink::label), json::required("url", &InfraLink::url));
};

// An SSH server of the inventory, as the page sends and receives it: absent optional fields
// left out, lists always present.
struct Server {
  std::string id;
  std::string name;
  std::string environment;
  std::string host;
  // The default of 22 applies only to a `Server` built in code, since readers require "port".
  std::uint16_t port = 22;
  std::string username;
  std::string auth_type;
  std::optional<std::string> key_path;
  std::optional<std::string> credential_secret_id;
  std::optional<std::string> description;
  std::optional<std::string> notes;
  std::vector<std::string> tags;
  std::vector<InfraLink> links;
  std::vector<std::string> linked_secret_ids;
  std::optional<std::string> group_id;
  std::optional<std::string> last_used_at;
  std::string created_at;

  // Equality compares every member, and the vectors element by element in order, so the same tags
  // in a different order compare unequal.
  bool operator==(const Server&) const = default;
};

template <>
struct json::Describe<Server> {
  // These keys must stay in step with the hand-written writer and reader in inventory_json.cpp and
  // with the column rules of the inventory store. The three lists are required, so a page object
  // without "tags" is rejected.
  static constexpr auto record = json::describe_record<Server>(
      "Server", json::required("id", &Server::id), json::required("name", &Server::name),
      json::required("environment", &Server::environment), json::required("host", &Server::host),
      json::required("port", &Server::port), json::required("username", &Server::username),
      json::required("authType", &Server::auth_type), json::optional("keyPath", &Server::key_path),
      json::optional("credentialSecretId", &Server::credential_secret_id),
      json::optional("description", &Server::description), json::optional("notes", &Server::notes),
      json::required("tags", &Server::tags), json::required("links", &Server::links),
      json::required("linkedSecretIds", &Server::linked_secret_ids), json::optional("groupId", &Server::group_id),
      json::optional("lastUsedAt", &Server::last_used_at), json::required("createdAt", &Server::created_at));
};

}  // namespace tessak
