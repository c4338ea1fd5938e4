#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/error.hpp"

namespace tessak {

// The one gate between paths that arrive from outside and the notes vault. Every command that
// reads or changes something inside the vault passes its path through here first.

// Where a path really leads, in canonical form: an existing path is canonicalised; for one
// that does not exist, its parent folder (which must exist) is canonicalised and the final name
// appended. A final name that is a dangling symbolic link is followed to where its target would
// be, since a write through it lands there. None when the path has no parent or no final name.
Result<std::optional<std::filesystem::path>> resolve_real_path(const std::filesystem::path& path);

// True when the path begins, component by component, with the root ("/vault-other" is not
// inside "/vault"); the root itself counts as inside. Both must be canonical.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& root);

// The canonical form of a path that must lie inside the vault: Other "invalid path" for a
// path without parent or final name, Io when its parent cannot be resolved, Other "path is
// outside the notes vault" otherwise. The vault root itself passes.
Result<std::filesystem::path> guard_notes_path(const std::filesystem::path& vault_root, std::string_view path);

// The same rule for runbook ids and comment threads, refused with "path is outside the vault".
Result<std::filesystem::path> guard_runbook_path(const std::filesystem::path& vault_root, std::string_view path);

}  // namespace tessak
