#pragma once

#include <filesystem>
#include <optional>

namespace tessak {

// The user's home folder: HOME when it is set and not empty, else the account database's
// entry for this user; none when neither knows one.
std::optional<std::filesystem::path> home_dir();

// True when the two paths name the same place written alike: equal bytes, or equal component
// by component, so that doubled or trailing separators make no difference. Nothing on disk is
// consulted.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tessak
