#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "common/error.hpp"
#include "common/files.hpp"
#include "common/real_path.hpp"
#include "common/root_folder.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// Files of the notes folder are reached the way the workspace folder's are (common/rooted_files):
// from the notes folder the command opened once, every piece below it opened relative to its
// parent's descriptor and never followed when it is a symbolic link. A path is first checked where
// it leads (the notes path guard, or notes_subfolder below), and then used in that checked,
// canonical form below the open folder; a folder swapped for a link in between is refused instead
// of followed out of the notes folder, and a notes folder swapped for a link is never met again.

// The folder `relative` below the notes root (".tessak/graphs", "attachments"), created piece by
// piece where missing (bits octal 777), each piece opened from the one before. A piece that is a
// symbolic link is taken only when it leads to a folder inside the notes folder; one that leads
// outside, or nowhere, is Other `outside_text`. Answers the folder opened, named by its canonical
// path.
Result<RootFolder> notes_subfolder(const RootFolder& notes_root, const std::filesystem::path& relative,
                                   std::string_view outside_text);
// The same check for a folder that is only looked at: none when it is missing.
Result<std::optional<RootFolder>> existing_notes_subfolder(const RootFolder& notes_root,
                                                           const std::filesystem::path& relative,
                                                           std::string_view outside_text);

// Reads a notes file that must be UTF-8 text (Io otherwise, a missing file included).
Result<std::string> read_notes_text(const RootFolder& notes_root, const std::filesystem::path& inside);

// Writes a notes file whole, through a temporary file in the same folder and a rename, so that
// a crash never leaves half a note. The folder must exist already (Io otherwise); writing
// never creates folders inside the notes folder as a side effect. A file that is there is
// replaced; where none is, the file is new and never replaces one that another writer (a sync
// run, another installation sharing the folder) put at the name a moment before: when that one
// holds other bytes, Other "{path} was made by another writer meanwhile; not saved over it".
Status write_notes_file(const RootFolder& notes_root, const std::filesystem::path& inside, std::string_view content,
                        std::optional<mode_t> mode = std::nullopt);

// A file just made in the notes folder, with what a caller needs to take it back.
struct NewNotesFile {
  std::filesystem::path path;
  UniqueFd folder;  // the folder it lies in
  FileIdentity identity;
};

// Writes a new file of the notes folder whole, once, and gives it the first of the candidate's
// names ("{stem}.{ext}", "{stem} 1.{ext}", … as unique_child_path numbers them) that is free at
// the moment the file takes it: it never replaces what another writer put at one of them a
// moment before, and two writers never end at one name. The candidate's folder must exist (Io
// otherwise). `mode` as write_notes_file takes it.
Result<NewNotesFile> write_new_notes_file(const RootFolder& notes_root, const std::filesystem::path& candidate,
                                          std::string_view content, std::optional<mode_t> mode = std::nullopt);

// Removes a file made by write_new_notes_file, for a caller whose later step failed: only while
// its name still holds it, never what another writer put there since. Best effort.
void take_back(const NewNotesFile& file);

// A modification time as RFC 3339 UTC text, from metadata read without following links; none
// when the time cannot be represented.
std::optional<std::string> modification_time_text(const struct stat& info);

// The Markdown notes inside a folder of the notes folder at any depth, as paths relative to it
// ("/" between components), sorted: hidden names are skipped and symbolic links are not followed,
// as the snapshot's note walk would see them from inside the notes folder. A folder that cannot be
// opened as one (gone, or a link put in its place) is an error: its notes would go unrecorded.
Result<std::vector<std::string>> notes_inside_folder(const RootFolder& notes_root,
                                                     const std::filesystem::path& folder);

}  // namespace tessak
