#pragma once

#include <filesystem>
#include <optional>

#include "common/error.hpp"

namespace tessak {

// The application-data folder: $XDG_DATA_HOME/Tessak when XDG_DATA_HOME is an absolute
// path, else ~/.local/share/Tessak; created with its missing parents every time it is
// resolved. Io "no data dir" when there is no home folder to put it in.
Result<std::filesystem::path> app_data_dir();

// The same folder, not created; none without a home folder.
std::optional<std::filesystem::path> app_data_dir_location();

}  // namespace tessak
