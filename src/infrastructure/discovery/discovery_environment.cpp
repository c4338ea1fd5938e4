/*
 * Snapshots the home folder, USER and KUBECONFIG into a DiscoveryEnvironment; a variable that is
 * unset or not valid UTF-8 becomes nullopt rather than an error.
 */
#include "infrastructure/discovery/discovery_environment.hpp"

#include <cstdlib>

#include "common/paths.hpp"
#include "common/unicode_text.hpp"

namespace tessak {
namespace {

std::optional<std::string> utf8_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

DiscoveryEnvironment discovery_environment_from_process() {
  return {home_dir(), utf8_variable("USER"), utf8_variable("KUBECONFIG")};
}

}  // namespace tessak
