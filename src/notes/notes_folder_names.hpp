#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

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

// Writes `content` as a new file of the open folder (with `mode` as NewFile takes it) and names
// it by the first of "{base}{suffix}", "{base}-1{suffix}", "{base}-2{suffix}", … that is free
// at the moment the file takes it: two writers that look at once (this program's page, another
// installation of a shared folder) never end at one file, and anything already there, a
// dangling link included, stays as it is. Answers the file's path; bounded like
// unique_child_path.
Result<std::filesystem::path> write_at_free_dashed_name(const RootFolder& folder, std::string_view base,
                                                        std::string_view suffix, std::string_view content,
                                                        std::optional<mode_t> mode = std::nullopt);

}  // namespace tessak
