#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "common/error.hpp"
#include "common/real_path.hpp"

namespace tessak {

// Files of the vault are reached the way the workspace folder's are (common/rooted_files):
// every piece below the vault root is opened relative to its parent's descriptor and never
// followed when it is a symbolic link. A path is first checked where it leads (the vault guard,
// or vault_folder below), and then used in that checked, canonical form; a folder swapped for a
// link in between is refused instead of followed out of the vault.

// The folder `relative` below the vault root (".tessak/graphs", "attachments"), created piece by
// piece where missing (bits octal 777). A piece that is a symbolic link is taken only when it
// leads to a folder inside the vault; one that leads outside, or nowhere, is Other
// `outside_text`. Answers the folder's canonical path.
Result<std::filesystem::path> vault_folder(const std::filesystem::path& vault_root,
                                           const std::filesystem::path& relative, std::string_view outside_text);
// The same check for a folder that is only looked at: none when it is missing.
Result<std::optional<std::filesystem::path>> existing_vault_folder(const std::filesystem::path& vault_root,
                                                                   const std::filesystem::path& relative,
                                                                   std::string_view outside_text);

// Reads a vault file that must be UTF-8 text (Io otherwise, a missing file included).
Result<std::string> read_vault_text(const std::filesystem::path& vault_root, const std::filesystem::path& inside);

// Writes a vault file whole, through a temporary file in the same folder and a rename, so that
// a crash never leaves half a note. The folder must exist already (Io otherwise); writing
// never creates folders of the vault as a side effect.
Status write_vault_file(const std::filesystem::path& vault_root, const std::filesystem::path& inside,
                        std::string_view content, std::optional<mode_t> mode = std::nullopt);

// A modification time as RFC 3339 UTC text, from metadata read without following links; none
// when the metadata cannot be read or the time cannot be represented.
std::optional<std::string> modification_time_text(const struct stat& info);

// The Markdown notes inside a folder at any depth, as paths relative to it ("/" between
// components), sorted: hidden names are skipped and symbolic links are not followed, as the
// snapshot's note walk would see them from inside the vault.
std::vector<std::string> notes_inside_folder(const std::filesystem::path& folder);

}  // namespace tessak
