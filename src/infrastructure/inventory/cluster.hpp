#pragma once

#include <optional>
#include <string>
#include <vector>

#include "infrastructure/inventory/server.hpp"

namespace tessak {

// A Kubernetes context of the inventory. Field order is the JSON key order.
struct Cluster {
  std::string id;
  std::string name;
  std::string context;
  std::string namespace_name;  // JSON key "namespace"
  std::string kubeconfig_path;
  std::string distribution;
  bool auto_discovered = false;
  std::optional<std::string> notes;
  std::vector<std::string> tags;
  std::vector<InfraLink> links;
  std::optional<std::string> last_used_at;
  std::string created_at;

  bool operator==(const Cluster&) const = default;
};

}  // namespace tessak
