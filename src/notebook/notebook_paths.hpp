#pragma once

#include <filesystem>

namespace tessak {

// The notebook history lives under the workspace root, not under the notes vault, so that a
// vault kept elsewhere still has its log next to the workspace it belongs to.
std::filesystem::path notebook_dir(const std::filesystem::path& workspace_root);
std::filesystem::path notebook_changes_dir(const std::filesystem::path& workspace_root);
std::filesystem::path notebook_heads_dir(const std::filesystem::path& workspace_root);
std::filesystem::path notebook_objects_dir(const std::filesystem::path& workspace_root);

}  // namespace tessak
