#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace tessak {

// The names in a folder in the order the file system lists them, "." and ".." left out, as raw
// bytes. Io when the folder cannot be opened or its listing cannot be read to the end.
Result<std::vector<std::string>> list_folder_names(const std::filesystem::path& folder);

}  // namespace tessak
