#pragma once

#include <filesystem>
#include <string_view>

#include "common/error.hpp"

namespace tessak {

inline constexpr std::string_view kDefaultRunbooksFolder = "Runbooks";

// The runbooks folder named by the page's setting, under the notes root, created when missing
// and answered in canonical form. "" means "Runbooks"; a ".." piece is "invalid runbooks
// folder"; "." and empty pieces are dropped so that every command names the folder alike; a
// folder that a symbolic link leads out of the notes folder is refused like any path outside it.
Result<std::filesystem::path> runbooks_folder(const std::filesystem::path& notes_root, std::string_view folder_text);

}  // namespace tessak
