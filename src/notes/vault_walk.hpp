#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tessak {

// A file met by a vault walk.
struct VaultFile {
  std::filesystem::path path;  // as walked: the vault root joined with the names on the way
  std::string name;            // final name, raw bytes
  bool leads_outside = false;  // a symbolic link whose target lies outside the vault
};

// Walks the vault depth first in listing order, skipping hidden names (".…"), entering each
// folder as soon as it is met (through symbolic links too) and searching it completely before
// the entries after it. A folder that cannot be listed is passed over. Links are followed only
// while they stay inside the vault, and never into a folder that is already open above (a
// link cycle). Folders deeper than `max_depth` levels below the root are not listed. The
// visitor answers true to stop the walk.
void walk_vault(const std::filesystem::path& vault_root, std::optional<int> max_depth,
                const std::function<bool(const VaultFile&)>& visit);

// The first file, in walk order down to eight levels below the root, whose final name equals
// `name` ignoring ASCII case.
std::optional<std::filesystem::path> find_file_by_name(const std::filesystem::path& vault_root,
                                                       std::string_view name);

}  // namespace tessak
