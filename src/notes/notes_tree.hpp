#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json/record.hpp"
#include "common/root_folder.hpp"

namespace tessak {

// One entry of the notes folder tree as the page shows it.
struct NoteEntry {
  std::string name;
  std::string path;  // full path, starting with the notes root
  bool is_dir = false;
  std::vector<NoteEntry> children;   // a folder's visible entries, sorted
  std::optional<std::string> modified;  // a note's modification time; none for folders
};

template <>
struct json::Describe<NoteEntry> {
  static constexpr auto record = json::describe_record<NoteEntry>(
      "NoteEntry", json::required("name", &NoteEntry::name), json::required("path", &NoteEntry::path),
      json::required("isDir", &NoteEntry::is_dir), json::required("children", &NoteEntry::children),
      json::optional("modified", &NoteEntry::modified, json::WhenAbsent::null));
};

// The visible entries of a folder, folders first, each group by Unicode lower-case name.
// Hidden names (".…") and files other than Markdown notes are left out; symbolic links are
// listed by their own name and never entered. The walk starts at the folder the command opened
// and opens each folder below from the one above it. A folder that cannot be listed, anywhere
// below, fails the whole walk.
Result<std::vector<NoteEntry>> walk_notes_tree(const RootFolder& folder);

// About the length of the entries' compact JSON text (escapes aside), to make room for it once.
std::size_t compact_text_size_hint(const std::vector<NoteEntry>& entries);

}  // namespace tessak
