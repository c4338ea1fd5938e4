#pragma once

// The notes folder's files for the subsystems that keep their own documents in it (runbooks,
// comments): paths from the page checked to stay below the notes folder, files read and
// written below the notes folder the command opened without following a link swapped in, free
// names for new files, where a link met by a walk leads, and what one command that reads many
// notes at once may take of them.

#include "notes/notes_folder_files.hpp"
#include "notes/notes_folder_names.hpp"
#include "notes/notes_link_targets.hpp"
#include "notes/path_guard.hpp"
#include "notes/read_budget.hpp"
