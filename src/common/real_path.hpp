#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"

namespace tessak {

// The kernel's own bound on symbolic links followed in one lookup.
inline constexpr int kMaxLinkHops = 40;

// The canonical form of an existing path, as std::filesystem::canonical gives it: the kernel
// resolves the path once and names what it opened, instead of a look-up per component.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// The same for what an open descriptor names (one opened with O_PATH will do), so that the
// path resolved is the file the caller holds; `opened_as` is resolved instead where the kernel
// does not name the descriptor.
Result<std::filesystem::path> canonical_path_of(int fd, const std::filesystem::path& opened_as);

// Where a path really leads, in canonical form: an existing path is canonicalised; for one
// that does not exist, its parent folder (which must exist) is canonicalised and the final name
// appended. A final name that is a dangling symbolic link is followed to where its target would
// be, since a write through it lands there. None when the path has no parent or no final name;
// Io when the parent cannot be resolved or links loop.
Result<std::optional<std::filesystem::path>> resolve_real_path(const std::filesystem::path& path);

// The target of the symbolic link `name` of the open folder `folder_fd`; with an empty name, of
// the link that `folder_fd` itself holds open (O_PATH|O_NOFOLLOW), so that what was looked at and
// what is read are one link.
Result<std::filesystem::path> read_link_at(int folder_fd, const std::string& name);

// True when the path begins, component by component, with the root ("/vault-other" is not
// inside "/vault"); the root itself counts as inside. Both must be canonical.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& root);

// The components of a path within the root that follow the root's own; empty for the root
// itself.
std::filesystem::path relative_below(const std::filesystem::path& root, const std::filesystem::path& inside);

}  // namespace tessak
