/*
 * Works out the user's shell from SHELL, the home folder, paths with a leading "~/" made from it,
 * and single-quoted words for sh command lines.
 */
#include <cstdlib>
#include <filesystem>

#include "common/paths.hpp"
#include "common/unicode.hpp"
#include "terminal/terminal_sessions.hpp"

namespace tessak {

std::string default_shell() {
  const char* shell = std::getenv("SHELL");
  if (shell != nullptr) {
    std::string value(shell);
    // A SHELL that is not valid UTF-8 is passed over for /bin/bash.
    if (to_valid_utf8(value) == value) return value;
  }
  return "/bin/bash";
}

std::optional<std::string> home_folder() {
  if (const auto home = home_dir()) return home->string();
  return std::nullopt;
}

std::string expand_home(std::string_view path) {
  if (path.size() < 2 || !path.starts_with("~/")) return std::string(path);
  const auto home = home_folder();
  if (!home) return std::string(path);
  return to_valid_utf8((std::filesystem::path(*home) / std::filesystem::path(path.substr(2))).native());
}

std::string shell_quote(std::string_view value) {
  std::string quoted = "'";
  for (const char c : value) {
    if (c == '\'') {
      // A quote ends the quoted text, adds an escaped quote and reopens, so it's becomes
      // 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace tessak
