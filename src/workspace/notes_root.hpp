#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "common/path_parts.hpp"  // trim_path_separators, which some callers still look for here

namespace tessak {

// The notes folder: the given folder when it is not blank ("~" standing for the home
// folder), else "Tessak Notes" in the home folder; created when missing, and opened once for the
// command to work in (its path in canonical form).
Result<RootFolder> resolve_notes_root(const std::optional<std::string>& custom);

}  // namespace tessak
