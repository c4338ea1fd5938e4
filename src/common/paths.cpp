#include "common/paths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tessak {

std::optional<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.native() == b.native()) return true;
  // Components without the empty ones that doubled and trailing separators leave behind.
  const auto components = [](const std::filesystem::path& p) {
    std::vector<std::string> out;
    for (const auto& part : p) {
      if (!part.empty()) out.push_back(part.native());
    }
    return out;
  };
  return components(a) == components(b);
}

}  // namespace tessak
