#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// The notes folder, opened once by the command, and the symbolic links inside it that the
// notebook follows: only those that lead to another place inside the folder. Where a link leads
// is asked of what it opened, from the folder held above it, never of a name looked up again; the
// place is then named by its path below the folder, which holds no link, for the routines below
// the open folder (rooted_files), which follow none.

// What a link in a folder held below the notes folder opened.
struct LinkInside {
  UniqueFd target;                 // opened for its place only (O_PATH)
  struct stat info {};             // of what the link leads to
  std::filesystem::path relative;  // its place below the notes folder, no link in it
};

// Follows the link `name` of the folder `folder_fd` (held below the notes folder). None when it
// leads nowhere or out of the notes folder.
Result<std::optional<LinkInside>> follow_link_inside(const RootFolder& notes, int folder_fd, const std::string& name);

// Where the path below the notes folder leads: each component is looked at in the folder held
// above it, and a link is followed only where it stays inside (Other "notebook path is outside the
// notes root" otherwise, for the folder itself, and for a link that leads nowhere, whose target
// is not known to lie inside). What does not exist yet is kept as given. Io "cannot open the notes
// folder …" when the folder itself has been removed since it was opened.
Result<std::filesystem::path> real_path_inside_notes(const RootFolder& notes, const std::filesystem::path& relative);

// A path below the notes folder as the log and the index name it: "/" between components.
std::string notes_path_text(const std::filesystem::path& relative);

// The refusal of a path that leads out of the notes folder.
AppError outside_notes_root();

}  // namespace tessak
