#pragma once

#include <filesystem>
#include <string_view>

#include "common/error.hpp"
#include "common/real_path.hpp"

namespace tessak {

// The one gate between paths that arrive from outside and the notes folder. Every command that
// reads or changes something inside the notes folder passes its path through here first. A path is
// taken to where it really leads (`resolve_real_path`: links followed, dangling ones included)
// and compared with the notes root component by component (`path_is_within`).

// The canonical form of a path that must lie inside the notes folder: Other "invalid path" for a
// path without parent or final name, Io when its parent cannot be resolved, Other "path is
// outside the notes vault" otherwise. The notes root itself passes.
Result<std::filesystem::path> guard_notes_path(const std::filesystem::path& notes_root, std::string_view path);

// The same rule for runbook ids and comment threads, refused with "path is outside the vault".
Result<std::filesystem::path> guard_runbook_path(const std::filesystem::path& notes_root, std::string_view path);

}  // namespace tessak
