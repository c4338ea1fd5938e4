#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/path_parts.hpp"

namespace tessak {

// Free names for new items, which never overwrite an existing one.

// The candidate when nothing is there, else the first of "{stem} 1.{ext}", "{stem} 2.{ext}", …
// in the same folder ("archive.tar 1.gz", ".hidden 1", "New Folder 1"). A dangling symbolic
// link counts as taken: writing through it would land wherever it points. Io naming the folder
// when no free name is found among the first few thousand.
Result<std::filesystem::path> unique_child_path(const std::filesystem::path& candidate);

// The first of "{base}", "{base}-1", "{base}-2", … for which no "{id}{suffix}" exists in the
// folder; bounded like unique_child_path.
Result<std::string> unique_dashed_id(const std::filesystem::path& folder, std::string_view base, std::string_view suffix);

// True when anything, a dangling symbolic link included, is at the path.
bool entry_exists(const std::filesystem::path& path);

}  // namespace tessak
