/*
 * Resolves the application-data folder from XDG_DATA_HOME or the home folder, and in app_data_dir
 * creates it before returning it.
 */
#include "common/app_data_dir.hpp"

#include <cstdlib>

#include "common/paths.hpp"

namespace tessak {

std::optional<std::filesystem::path> app_data_dir_location() {
  // Only an absolute value counts. An empty or relative XDG_DATA_HOME such as "data" falls back to
  // ~/.local/share/Tessak.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "Tessak";
  const auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".local" / "share" / "Tessak";
}

Result<std::filesystem::path> app_data_dir() {
  auto dir = app_data_dir_location();
  if (!dir) return fail(AppError::io("no data dir"));
  std::error_code ec;
  // Succeeds without error when the folder already exists.
  std::filesystem::create_directories(*dir, ec);
  if (ec) return fail(app_error_from_io(ec));
  return std::move(*dir);
}

}  // namespace tessak
