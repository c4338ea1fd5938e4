#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/path_parts.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// Free names for new items, which never overwrite an existing one. Names are looked up in the
// folder opened below the notes folder, never by a path from the top.

// The candidate (a canonical path inside the notes folder) when nothing is there, else the first
// of "{stem} 1.{ext}", "{stem} 2.{ext}", … in the same folder ("archive.tar 1.gz", ".hidden 1",
// "New Folder 1"). A dangling symbolic link counts as taken: writing through it would land
// wherever it points. Io naming the folder when no free name is found among the first few
// thousand; a folder above the candidate that is a link is refused, naming it.
Result<std::filesystem::path> unique_child_path(const RootFolder& notes_root, const std::filesystem::path& candidate);

// The n-th name unique_child_path tries for the candidate: the candidate itself for 0, then
// "{stem} {n}.{ext}" beside it.
std::filesystem::path numbered_child_path(const std::filesystem::path& candidate, unsigned n);

// The first of "{base}", "{base}-1", "{base}-2", … for which no "{id}{suffix}" exists in the
// open folder; bounded like unique_child_path.
Result<std::string> unique_dashed_id(const RootFolder& folder, std::string_view base, std::string_view suffix);

// True when anything, a dangling symbolic link included, is at `name` in the open folder.
bool entry_exists(const RootFolder& folder, const std::string& name);

}  // namespace tessak
