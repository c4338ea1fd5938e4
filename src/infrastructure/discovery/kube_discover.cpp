/*
 * Turns kubeconfig files into Cluster records: candidate_paths lists each KUBECONFIG entry and
 * then each regular file in ~/.kube, discover_kube_clusters skips paths that cannot be stat'ed and
 * hands the rest to read_contexts, and read_contexts parses one YAML document and maps each named
 * context to a cluster. A parse or walk failure drops only that file.
 */
#include "infrastructure/discovery/kube_discover.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include <yaml-cpp/yaml.h>

#include "common/unicode.hpp"
#include "infrastructure/discovery/config_file.hpp"
#include "infrastructure/discovery/yaml_text.hpp"

namespace tessak {
namespace {

std::vector<std::filesystem::path> candidate_paths(const DiscoveryEnvironment& environment) {
  std::vector<std::filesystem::path> candidates;
  if (environment.kubeconfig) {
    std::string_view rest = *environment.kubeconfig;
    for (;;) {
      // KUBECONFIG is split on every colon: "a:b" gives a and b, while "a::b" or a trailing colon
      // also yields empty paths, which has_file_information rejects.
      const std::size_t colon = rest.find(':');
      candidates.emplace_back(std::string(rest.substr(0, colon)));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  if (environment.home) {
    const std::filesystem::path folder = *environment.home / ".kube";
    std::error_code error;
    // The error_code overload lets a missing or unreadable ~/.kube be skipped instead of throwing.
    std::filesystem::directory_iterator entries(folder, error);
    if (!error) {
      for (const auto& entry : entries) {
        // The type check follows symbolic links, and entries keep the iterator's order, unsorted.
        if (is_regular_file_following_links(entry.path())) candidates.push_back(folder / entry.path().filename());
      }
    }
  }
  return candidates;
}

// yaml-cpp throws when asked the type of a key that is absent.
bool is_map(const YAML::Node& node) { return node.IsDefined() && node.IsMap(); }
bool is_sequence(const YAML::Node& node) { return node.IsDefined() && node.IsSequence(); }

bool has_file_information(const std::filesystem::path& path) {
  struct stat info {};
  // Rejects the empty pieces of the KUBECONFIG split before calling stat.
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::vector<Cluster> read_contexts(const std::filesystem::path& path, const std::string& created_at) {
  std::vector<Cluster> clusters;
  const auto text = read_config_text(path);
  if (!text) return clusters;
  // A kubeconfig file is one document: a stream of several does not parse as one, and is
  // skipped like any other file that does not parse.
  std::vector<YAML::Node> documents;
  try {
    documents = YAML::LoadAll(*text);
  } catch (const std::exception&) {
    return clusters;
  }
  if (documents.size() != 1) return clusters;
  const YAML::Node& root = documents.front();
  if (!is_map(root)) return clusters;
  const YAML::Node contexts = root["contexts"];
  if (!is_sequence(contexts)) return clusters;

  // Computed once per file, so every cluster from this file carries the same UTF-8 path.
  const std::string kubeconfig_path = to_valid_utf8(path.native());
  for (const YAML::Node& item : contexts) {
    if (!is_map(item)) continue;
    const auto name = yaml_text(item["name"]);
    // A context whose name is missing, not text, or empty is skipped.
    if (!name || name->empty()) continue;
    std::optional<std::string> namespace_name;
    const YAML::Node context = item["context"];
    if (is_map(context)) namespace_name = yaml_text(context["namespace"]);

    Cluster cluster;
    // The id comes from the context name alone, so context "prod" gives "disc-prod", and the same
    // name in two files gives two clusters with the same id.
    cluster.id = "disc-" + *name;
    cluster.name = *name;
    cluster.context = *name;
    // A context with no namespace, or a non-text one such as a plain 123, gets "default".
    cluster.namespace_name = namespace_name.value_or("default");
    cluster.kubeconfig_path = kubeconfig_path;
    cluster.distribution = "kubernetes";
    cluster.auto_discovered = true;
    cluster.created_at = created_at;
    clusters.push_back(std::move(cluster));
  }
  return clusters;
}

}  // namespace

std::vector<Cluster> discover_kube_clusters(const DiscoveryEnvironment& environment, const std::string& created_at) {
  std::vector<Cluster> clusters;
  for (const auto& path : candidate_paths(environment)) {
    if (!has_file_information(path)) continue;
    try {
      auto found = read_contexts(path, created_at);
      clusters.insert(clusters.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    } catch (const std::exception&) {
      // A document that yaml-cpp accepted but cannot walk is skipped like a malformed one.
    }
  }
  return clusters;
}

}  // namespace tessak
