#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "notebook/notebook.hpp"

namespace tessak {

// Files brought into the notes folder from elsewhere on disk, and images pasted as bytes. The
// source of an import may lie anywhere (the user picked it); everything written lands inside the
// notes folder the command opened, under a free name, and is recorded with the bytes written. An
// import that answers an error leaves no file.

// The notes folder's "attachments" folder, created when missing, and opened.
Result<RootFolder> attachments_dir(const RootFolder& notes_root);

// Copies a file (content and permission bits) into `dest_dir`, or the notes root when that is
// absent or blank. Answers the copy's full path.
Result<std::string> import_note_file(const NotebookContext& notebook, const RootFolder& notes_root,
                                     std::string_view src_path, const std::optional<std::string>& dest_dir);

// Copies an image into the attachments under a name made safe for Markdown links. Answers
// "attachments/{name}".
Result<std::string> import_note_image(const NotebookContext& notebook, const RootFolder& notes_root,
                                      std::string_view src_path);

// Saves pasted image bytes as attachments/image-{uuid}.{ext}. Answers "attachments/{name}".
Result<std::string> save_note_image(const NotebookContext& notebook, const RootFolder& notes_root,
                                    std::span<const std::uint8_t> bytes, std::string_view ext);

}  // namespace tessak
