#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "notebook/notebook.hpp"

namespace tessak {

// Reading, writing and creating notes and folders. Paths arrive as the page sends them and pass
// the notes path guard first; changes are recorded in the notebook change log after the disk.

Result<std::string> read_note(const RootFolder& notes_root, std::string_view path);

// Always recorded as a note write, whatever the extension.
Status write_note(const NotebookContext& notebook, const RootFolder& notes_root, std::string_view path,
                  std::string_view content);

// A new empty note in `parent`: the trimmed name ("Untitled" when blank) with ".md" added
// unless it is already a Markdown name, numbered when taken. Answers its full path.
Result<std::string> create_note(const NotebookContext& notebook, const RootFolder& notes_root,
                                std::string_view parent, std::string_view name);

// A new folder ("New Folder" when blank, numbered when taken); nothing is recorded.
Result<std::string> create_note_folder(const RootFolder& notes_root, std::string_view parent,
                                       std::string_view name);

// Where a new item named `name` goes in `folder` (canonical, inside the notes folder): the
// canonical form of where the folder and the name's own folders lead, looked up from the open
// notes folder, joined with the final name. The name may lead into a sub-folder but never out of
// the notes folder ("path is outside the notes vault"), nor onto the notes root itself.
Result<std::filesystem::path> new_item_path(const RootFolder& notes_root, const std::filesystem::path& folder,
                                            std::string_view name);

// The same, numbered when taken (unique_child_path).
Result<std::filesystem::path> place_new_item(const RootFolder& notes_root,
                                             const std::filesystem::path& folder, std::string_view name);

}  // namespace tessak
