#include "infrastructure/discovery/discovery_environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/unicode_text.hpp"

namespace tessak {
namespace {

std::optional<std::string> utf8_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> account_home() {
  std::vector<char> buffer(16384);
  passwd record{};
  passwd* found = nullptr;
  while (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

// HOME when set and not empty, else the account record's home folder when not empty: the
// terminal sessions' rule.
std::optional<std::filesystem::path> discovery_home() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home);
  return account_home();
}

}  // namespace

DiscoveryEnvironment discovery_environment_from_process() {
  return {discovery_home(), utf8_variable("USER"), utf8_variable("KUBECONFIG")};
}

}  // namespace tessak
