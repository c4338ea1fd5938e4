#pragma once

#include <filesystem>
#include <string>

#include "common/error.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// The sub-folder `name` that a listing of the open folder gave as a folder, opened without
// following a link. A walk that must carry the folder (a copy, a backup) never passes over it:
// whatever stands at its name by then (a link swapped in, another file, nothing) fails, naming
// it (`shown`).
Result<UniqueFd> open_listed_folder(int folder_fd, const std::string& name, const std::filesystem::path& shown);

}  // namespace tessak
