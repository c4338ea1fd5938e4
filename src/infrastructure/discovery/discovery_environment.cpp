#include "infrastructure/discovery/discovery_environment.hpp"

#include <cstdlib>

#include "common/unicode_text.hpp"
#include "terminal/terminal_sessions.hpp"

namespace tessak {
namespace {

std::optional<std::string> utf8_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

DiscoveryEnvironment discovery_environment_from_process() {
  std::optional<std::filesystem::path> home;
  if (auto folder = home_folder()) home = std::filesystem::path(std::move(*folder));
  return {std::move(home), utf8_variable("USER"), utf8_variable("KUBECONFIG")};
}

}  // namespace tessak
