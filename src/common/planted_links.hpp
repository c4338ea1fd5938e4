#pragma once

#include <filesystem>

#include "common/error.hpp"

namespace tessak {

// Links that whoever may write into a folder (a team folder open to everyone, a network share)
// can put where the program expects a file or folder of its own, so that what the program then
// writes there lands in a file of the user's that lies elsewhere.

// The refusal of a symbolic link met where the program does not follow one, naming it.
AppError link_refused(const std::filesystem::path& path);

// Refuses a symbolic link at `path`, and a regular file there that has other names as well (a
// hard link), which may lie anywhere, as an Io error naming the path. Nothing at all, a file with
// one name, or anything else passes: what cannot be written into is the caller's to refuse.
Status refuse_linked_file(const std::filesystem::path& path);

// Refuses a symbolic link at `path` that another user made: the user's own (a data folder moved
// to another disk and linked back) leads where the user meant it to, and so does the
// superuser's, who could put anything anywhere; one made by anyone else leads where they chose.
// Anything that is no link, or nothing at all, passes.
Status refuse_link_of_another_user(const std::filesystem::path& path);

// Makes the folder with its missing parents (0777 before the umask) and answers its canonical
// path, resolving it one component at a time so that every symbolic link on the way is looked at:
// one that another user made is refused as refuse_link_of_another_user refuses it, wherever it
// stands and however the path is spelt ("notes/", "notes/.", "x/../notes"). A folder whose path
// was taken once may have been swapped for such a link since. A relative path is taken from the
// working folder.
Result<std::filesystem::path> make_folder_following_own_links(const std::filesystem::path& folder);

}  // namespace tessak
