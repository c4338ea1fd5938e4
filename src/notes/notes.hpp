#pragma once

// The notes as the commands use them: notes read, written, imported, moved and deleted (each
// change recorded in the notebook), the tree of the notes folder, graphs and diagrams, wiki
// links and the data addresses of images, and the recording of a change where it was made. The
// notes folder's guarded file access that other subsystems build on is in notes_folder.hpp.

#include "notes/asset_data_url.hpp"
#include "notes/documents.hpp"
#include "notes/note_files.hpp"
#include "notes/note_imports.hpp"
#include "notes/note_moves.hpp"
#include "notes/notes_folder.hpp"
#include "notes/notes_tree.hpp"
#include "notes/resolved_changes.hpp"
#include "notes/wiki_links.hpp"
