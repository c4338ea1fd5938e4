#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "common/error.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// Links that whoever may write into a folder (a team folder open to everyone, a network share)
// can put where the program expects a file or folder of its own, so that what the program then
// writes there lands in a file of the user's that lies elsewhere.

// The refusal of a symbolic link met where the program does not follow one, naming it.
AppError link_refused(const std::filesystem::path& path);
// Whether the error is such a refusal, wherever on the path the link stood.
bool is_link_refusal(const AppError& error);

// Refuses an entry (its own status, a link not followed) that is a symbolic link, or a regular
// file that has other names as well (a hard link), which may lie anywhere, as an Io error naming
// it `shown`. A file with one name, or anything else, passes: what cannot be written into is the
// caller's to refuse.
Status refuse_linked_entry(const struct stat& status, const std::filesystem::path& shown);

// Refuses a symbolic link at `path` that another user made: the user's own (a data folder moved
// to another disk and linked back) leads where the user meant it to, and so does the
// superuser's, who could put anything anywhere; one made by anyone else leads where they chose.
// Anything that is no link, or nothing at all, passes.
Status refuse_link_of_another_user(const std::filesystem::path& path);

// Whether a folder that a walk finds missing is made (with its missing parents, 0777 before the
// umask) or answered as NotFound.
enum class MissingFolder { Make, Refuse };

// Opens the folder, resolving its path one component at a time from an open folder to the next,
// never by name from the top again: a symbolic link on the way is opened as a link, and its
// owner and target are read from that one open link; one that another user made is refused as
// refuse_link_of_another_user refuses it, wherever it stands and however the path is spelt
// ("notes/", "notes/.", "x/../notes"). What the walk checked is what it holds, so a swap of any
// name on the path meanwhile leads nothing elsewhere. The folder's path is its canonical form as
// the walk resolved it. A relative path is taken from the working folder.
Result<RootFolder> open_folder_following_own_links(const std::filesystem::path& folder,
                                                   MissingFolder missing = MissingFolder::Make);

// The same walk for a folder below an open one (`relative` may not leave it by name, though a
// link of the user's own on the way may lead anywhere, as above).
Result<RootFolder> open_folder_following_own_links(const RootFolder& from, const std::filesystem::path& relative,
                                                   MissingFolder missing = MissingFolder::Make);

}  // namespace tessak
