#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace tessak {

// The notes folder: the given folder when it is not blank ("~" standing for the home
// folder), else "Tessak Notes" in the home folder; created when missing and answered in
// canonical form.
Result<std::filesystem::path> resolve_notes_root(const std::optional<std::string>& custom);

// The text without the "/" and "\" characters at either end; inner separators stay.
std::string trim_path_separators(std::string_view text);

}  // namespace tessak
