/*
 * Defines the Cluster record and its JSON mapping, pairing each field with a camelCase key; the
 * std::optional fields are described with json::optional and the others with json::required.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "infrastructure/inventory/server.hpp"

namespace tessak {

// A Kubernetes context of the inventory, written like a server.
struct Cluster {
  // Discovery sets this to "disc-" followed by the context name.
  std::string id;
  std::string name;
  std::string context;
  std::string namespace_name;  // JSON key "namespace"
  // Discovery stores the kubeconfig file's path here after passing it through to_valid_utf8.
  std::string kubeconfig_path;
  std::string distribution;
  // Set true only by kube discovery.
  bool auto_discovered = false;
  std::optional<std::string> notes;
  std::vector<std::string> tags;
  std::vector<InfraLink> links;
  std::optional<std::string> last_used_at;
  std::string created_at;

  // Memberwise comparison, so two clusters differing only in links or tags are unequal.
  bool operator==(const Cluster&) const = default;
};

template <>
struct json::Describe<Cluster> {
  static constexpr auto record = json::describe_record<Cluster>(
      "Cluster", json::required("id", &Cluster::id), json::required("name", &Cluster::name),
      json::required("context", &Cluster::context), json::required("namespace", &Cluster::namespace_name),
      json::required("kubeconfigPath", &Cluster::kubeconfig_path),
      json::required("distribution", &Cluster::distribution),
      json::required("autoDiscovered", &Cluster::auto_discovered), json::optional("notes", &Cluster::notes),
      json::required("tags", &Cluster::tags), json::required("links", &Cluster::links),
      json::optional("lastUsedAt", &Cluster::last_used_at), json::required("createdAt", &Cluster::created_at));
};

}  // namespace tessak
