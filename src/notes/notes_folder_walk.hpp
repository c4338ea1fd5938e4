#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/error.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// A file met by a notes folder walk.
struct NotesFile {
  std::filesystem::path path;  // as walked: the notes root's path joined with the names on the way
  std::string name;            // final name, raw bytes
  bool leads_outside = false;  // a symbolic link whose target lies outside the notes folder
  std::uint64_t size = 0;      // what the status of the file (of a link's target) claims
  // Where the walk met it, for reading it while the visit lasts (read_walked_file): the open
  // folder that holds it, whether it is a symbolic link, and the status of what it was then.
  int folder_fd = -1;
  bool is_link = false;
  struct stat status {};
};

// Walks the notes folder depth first in listing order, skipping hidden names (".…"), entering each
// folder as soon as it is met (through symbolic links too) and searching it completely before
// the entries after it. The walk starts at the open notes folder and opens each folder from the
// one above it. A folder that cannot be listed is passed over. Links are followed only while they
// stay inside the notes folder, and never into a folder that is already open above (a link
// cycle). Folders deeper than `max_depth` levels below the root are not listed. The visitor
// answers true to stop the walk. The walk looks at no more than kMaxWalkedEntries entries, hidden
// ones included: at its bound it stops and answers the first entry it did not look at; none when
// it ended otherwise.
std::optional<std::filesystem::path> walk_notes_folder(const RootFolder& notes_root, std::optional<int> max_depth,
                                                       const std::function<bool(const NotesFile&)>& visit);

// The bytes of a file the walk is visiting, as it met it: a file is read without following a link
// put in its place since, a link only while it still leads to the file the walk found (else Io,
// naming it). No more than `max_bytes`, as read_file_text reads.
Result<std::string> read_walked_file(const NotesFile& file, std::size_t max_bytes);

// Calls `found` with the first file, in walk order down to eight levels below the root, whose
// final name equals `name` ignoring ASCII case, while its folder is still open; false when the
// walk meets none (the search ends unanswered at the walk's bound).
bool find_file_by_name(const RootFolder& notes_root, std::string_view name,
                       const std::function<void(const NotesFile&)>& found);

// The same search for a caller that looks up many names at once, for their paths: the notes
// folder is walked once, at the first look-up, instead of once a name.
class NotesNameIndex {
 public:
  explicit NotesNameIndex(RootFolder notes_root) : notes_root_(std::move(notes_root)) {}

  // The path of the file that find_file_by_name finds for the name, as the folder stood at the
  // first look-up.
  const std::filesystem::path* find(std::string_view name);

 private:
  RootFolder notes_root_;
  // Keyed by the name with ASCII capitals lowered: the first file of each name.
  std::optional<std::unordered_map<std::string, std::filesystem::path>> first_by_name_;
};

}  // namespace tessak
