#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessak {

// One link shown with a server or cluster; neither part is checked.
struct InfraLink {
  std::string label;
  std::string url;

  bool operator==(const InfraLink&) const = default;
};

// An SSH server of the inventory. Field order is the JSON key order and the order of the
// values when the record arrives as an array.
struct Server {
  std::string id;
  std::string name;
  std::string environment;
  std::string host;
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

  bool operator==(const Server&) const = default;
};

}  // namespace tessak
