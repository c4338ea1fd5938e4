#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tessak {

// A file met by a notes folder walk.
struct NotesFile {
  std::filesystem::path path;  // as walked: the notes root joined with the names on the way
  std::string name;            // final name, raw bytes
  bool leads_outside = false;  // a symbolic link whose target lies outside the notes folder
  std::uint64_t size = 0;      // what the status of the file (of a link's target) claims
};

// Walks the notes folder depth first in listing order, skipping hidden names (".…"), entering each
// folder as soon as it is met (through symbolic links too) and searching it completely before
// the entries after it. A folder that cannot be listed is passed over. Links are followed only
// while they stay inside the notes folder, and never into a folder that is already open above (a
// link cycle). Folders deeper than `max_depth` levels below the root are not listed. The
// visitor answers true to stop the walk.
void walk_notes_folder(const std::filesystem::path& notes_root, std::optional<int> max_depth,
                const std::function<bool(const NotesFile&)>& visit);

// The first file, in walk order down to eight levels below the root, whose final name equals
// `name` ignoring ASCII case.
std::optional<std::filesystem::path> find_file_by_name(const std::filesystem::path& notes_root,
                                                       std::string_view name);

}  // namespace tessak
