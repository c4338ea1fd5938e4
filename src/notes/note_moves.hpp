#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "notebook/notebook.hpp"

namespace tessak {

// Changes of place in the notes folder: rename, move and delete. Each records the old side (a
// delete of where the page's path led) and then, for a file, the new side. A folder also records
// every note inside it, each with its own path, so that other devices learn where its notes went.
// The notes root itself is never renamed, moved or deleted.

// Renames in place; a file whose new name is not a Markdown name gets ".md". Answers the new
// full path (numbered when the name is taken, the current name included).
Result<std::string> rename_note_path(const NotebookContext& notebook, const RootFolder& notes_root,
                                     std::string_view path, std::string_view new_name);

// Moves into another folder inside the notes folder; a move into the folder it is already in
// changes nothing on disk but is still recorded. Answers the new full path.
Result<std::string> move_note_path(const NotebookContext& notebook, const RootFolder& notes_root,
                                   std::string_view path, std::string_view dest_dir);

// Removes a file, or a folder with everything inside it.
Status delete_note_path(const NotebookContext& notebook, const RootFolder& notes_root,
                        std::string_view path);

}  // namespace tessak
