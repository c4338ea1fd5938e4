#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessak {

// What discovery takes from the process environment, gathered once per call so that the
// readers below stay pure functions of their inputs.
struct DiscoveryEnvironment {
  std::optional<std::filesystem::path> home;
  std::optional<std::string> user;        // USER, when set and valid UTF-8
  std::optional<std::string> kubeconfig;  // KUBECONFIG, when set and valid UTF-8
};

// HOME when set and not empty, else the account record's home folder; USER; KUBECONFIG.
DiscoveryEnvironment discovery_environment_from_process();

}  // namespace tessak
