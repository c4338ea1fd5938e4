#pragma once

#include <filesystem>

namespace tessak {

// The notebook history lives under the workspace root, not under the notes folder, so that a
// notes folder kept elsewhere still has its log next to the workspace it belongs to.
std::filesystem::path notebook_dir(const std::filesystem::path& workspace_root);
std::filesystem::path notebook_changes_dir(const std::filesystem::path& workspace_root);
std::filesystem::path notebook_heads_dir(const std::filesystem::path& workspace_root);
std::filesystem::path notebook_objects_dir(const std::filesystem::path& workspace_root);

// The notebook folder relative to the workspace root. The workspace may be a folder shared with
// others, so the log's files are written below the root without following links
// (write_file_below).
std::filesystem::path notebook_relative_dir();

}  // namespace tessak
