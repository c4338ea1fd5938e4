#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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
// visitor answers true to stop the walk. The walk looks at no more than kMaxWalkedEntries
// entries, hidden ones included: at its bound it stops and answers the first entry it did not
// look at; none when it ended otherwise.
std::optional<std::filesystem::path> walk_notes_folder(const std::filesystem::path& notes_root,
                                                       std::optional<int> max_depth,
                                                       const std::function<bool(const NotesFile&)>& visit);

// The first file, in walk order down to eight levels below the root, whose final name equals
// `name` ignoring ASCII case; the search ends unanswered at the walk's bound.
std::optional<std::filesystem::path> find_file_by_name(const std::filesystem::path& notes_root,
                                                       std::string_view name);

// The same search for a caller that looks up many names at once: the notes folder is walked
// once, at the first look-up, instead of once a name.
class NotesNameIndex {
 public:
  explicit NotesNameIndex(std::filesystem::path notes_root) : notes_root_(std::move(notes_root)) {}

  // What find_file_by_name answers for the name, as the folder stood at the first look-up.
  const std::filesystem::path* find(std::string_view name);

 private:
  std::filesystem::path notes_root_;
  // Keyed by the name with ASCII capitals lowered: the first file of each name.
  std::optional<std::unordered_map<std::string, std::filesystem::path>> first_by_name_;
};

}  // namespace tessak
