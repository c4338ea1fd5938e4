#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace tessak {

// The names in a folder in the order the file system lists them, "." and ".." left out, as raw
// bytes. Io when the folder cannot be opened or its listing cannot be read to the end.
Result<std::vector<std::string>> list_folder_names(const std::filesystem::path& folder);

// The same for a folder the caller holds open; its descriptor stays as it was.
Result<std::vector<std::string>> list_folder_names_at(int folder_fd);

// The same, keeping only the regular files (a link counts as what it leads to): a walk that
// reads what it lists passes over pipes, devices and sockets, whose reading could wait or
// never end. The listing's own word on an entry's type is taken where the file system gives
// one, so that most entries cost no look of their own.
Result<std::vector<std::string>> list_folder_file_names(const std::filesystem::path& folder);

}  // namespace tessak
