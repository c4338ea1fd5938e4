#pragma once

#include <filesystem>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"

namespace tessak {

inline constexpr std::string_view kDefaultRunbooksFolder = "Runbooks";

// The runbooks folder named by the page's setting, under the notes folder the command opened,
// created when missing, and opened (named in canonical form). "" means "Runbooks"; a ".." piece
// is "invalid runbooks folder"; "." and empty pieces are dropped so that every command names the
// folder alike; a folder that a symbolic link leads out of the notes folder is refused like any
// path outside it.
Result<RootFolder> runbooks_folder(const RootFolder& notes_root, std::string_view folder_text);

}  // namespace tessak
