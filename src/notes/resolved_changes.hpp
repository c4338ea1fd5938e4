#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "notebook/notebook.hpp"

namespace tessak {

// Records one change of a file of the notes folder at a path resolved already (by the notes path
// guard, or made from a folder settled below the open notes folder), under its path relative to
// that folder: never looked up by name again, where another member could have put a link since.
// `content`, when given, is what the change wrote there.
Status record_resolved_change(const NotebookContext& notebook, const RootFolder& notes_root,
                              const std::filesystem::path& resolved, NotebookChangeKind kind,
                              std::optional<std::string_view> content);

}  // namespace tessak
