#pragma once

// The notes folder's files for the subsystems that keep their own documents in it (runbooks,
// comments): paths from the page checked to stay below the notes folder, files read and
// written below it without following a link swapped in, and free names for new files.

#include "notes/notes_folder_files.hpp"
#include "notes/notes_folder_names.hpp"
#include "notes/path_guard.hpp"
