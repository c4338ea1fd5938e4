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
#include "common/root_folder.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// Files below a root folder whose contents others may shape: a workspace folder shared
// through git or a network share. Every component below the root is opened relative to its
// parent's descriptor and never followed when it is a symbolic link, so that a link planted
// anywhere below the root cannot carry a write or a delete out of it: such a path is refused
// with an Io error naming the link. The root itself is the caller's, opened once (RootFolder):
// in a folder that others may write, its name is never opened again. Each operation is offered
// for a root named by its path as well, opened by that name at each call (and made, with its
// parents, by the operations that create): what lies below it is as safe, but a link put in
// place of the root itself between two calls is followed.
//
// `relative` is a path below the root: neither absolute nor holding "." or ".." components.

enum class RootedEntryType { File, Folder, Link, Other };

struct RootedEntry {
  std::string name;
  RootedEntryType type = RootedEntryType::Other;
};

// Creates the folder and its missing parents below the root.
Status create_folders_below(const RootFolder& root, const std::filesystem::path& relative);
Status create_folders_below(const std::filesystem::path& root, const std::filesystem::path& relative);

// The same, and the folder opened: for writing several files below it (write_file_below with a
// folder descriptor, write_file_in) without opening the folders above it again for each.
Result<UniqueFd> make_folders_below(const RootFolder& root, const std::filesystem::path& relative);
Result<UniqueFd> make_folders_below(const std::filesystem::path& root, const std::filesystem::path& relative);

// Replaces the file atomically (see write_file_atomic), creating missing parent folders. With
// a batch, the file and the folders made for it reach the disk at the batch's flush().
Status write_file_below(const RootFolder& root, const std::filesystem::path& relative,
                        std::string_view content, std::optional<mode_t> mode = std::nullopt,
                        FlushBatch* batch = nullptr);
Status write_file_below(const std::filesystem::path& root, const std::filesystem::path& relative,
                        std::string_view content, std::optional<mode_t> mode = std::nullopt,
                        FlushBatch* batch = nullptr);

// The same for a path below a folder opened already (`folder` names it in errors): only the
// folders between it and the file are opened, with the same refusal of a link at each.
Status write_file_below(int folder_fd, const std::filesystem::path& folder, const std::filesystem::path& relative,
                        std::string_view content, std::optional<mode_t> mode = std::nullopt,
                        FlushBatch* batch = nullptr);

// The same for the entry `name` of a folder opened below the root (make_folders_in), without
// opening the folders above it again. `shown` is the file's path as errors name it.
Status write_file_in(int folder_fd, const std::string& name, std::string_view content,
                     const std::filesystem::path& shown, std::optional<mode_t> mode = std::nullopt,
                     FlushBatch* batch = nullptr);

// The folder below an open root folder (`root` names it in errors), made with its missing
// parents as write_file_below makes them, and opened: for writing many files into it. An empty
// `relative` opens the root again.
Result<UniqueFd> make_folders_in(int root_fd, const std::filesystem::path& root, const std::filesystem::path& relative,
                                 FlushBatch* batch = nullptr);

// The file's bytes, read as read_file_text reads them (a regular file only, never waited on,
// no more than `max_bytes`); none when it or a folder above it is missing.
Result<std::optional<std::string>> read_file_below(const RootFolder& root,
                                                   const std::filesystem::path& relative,
                                                   std::size_t max_bytes = kMaxRecordFileBytes);
Result<std::optional<std::string>> read_file_below(const std::filesystem::path& root,
                                                   const std::filesystem::path& relative,
                                                   std::size_t max_bytes = kMaxRecordFileBytes);

// The folder itself, opened as list_below opens it, for reading several of its files without
// opening the folders above it again; none when it is missing.
Result<std::optional<UniqueFd>> open_folder_below(const RootFolder& root,
                                                  const std::filesystem::path& relative);
Result<std::optional<UniqueFd>> open_folder_below(const std::filesystem::path& root,
                                                  const std::filesystem::path& relative);

// A file of a folder opened above, as read_file_below reads it; none when it is missing.
// `shown` is the file's path as errors name it.
Result<std::optional<std::string>> read_file_in(int folder_fd, const std::string& name,
                                                const std::filesystem::path& shown,
                                                std::size_t max_bytes = kMaxRecordFileBytes);

// The same file opened for reading, as read_file_in opens it, with its status: for a file of any
// size, taken a piece at a time. None when it is missing.
Result<std::optional<OpenedFile>> open_file_in(int folder_fd, const std::string& name,
                                               const std::filesystem::path& shown);

// The folder's entries in the order the file system lists them, without "." and ".."; none
// when the folder is missing. An empty `relative` lists the root.
Result<std::optional<std::vector<RootedEntry>>> list_below(const RootFolder& root,
                                                           const std::filesystem::path& relative);
Result<std::optional<std::vector<RootedEntry>>> list_below(const std::filesystem::path& root,
                                                           const std::filesystem::path& relative);

// Replaces the file like write_file_below, in a folder that must exist already (Io otherwise);
// a folder at the path is refused (EISDIR).
Status replace_file_below(const RootFolder& root, const std::filesystem::path& relative,
                          std::string_view content, std::optional<mode_t> mode = std::nullopt);
Status replace_file_below(const std::filesystem::path& root, const std::filesystem::path& relative,
                          std::string_view content, std::optional<mode_t> mode = std::nullopt);

// The same for a save, which replaces what it saves but makes no new item over another's: where
// nothing is at the path the file is new and takes the name only while it is free
// (write_new_file_at). False, with nothing written, when another writer took the name between
// the look and the placing.
Result<bool> save_file_below(const RootFolder& root, const std::filesystem::path& relative,
                             std::string_view content, std::optional<mode_t> mode = std::nullopt);

// Creates one folder in an existing folder; anything already there is an error (EEXIST).
Status make_folder_below(const RootFolder& root, const std::filesystem::path& relative);
Status make_folder_below(const std::filesystem::path& root, const std::filesystem::path& relative);

// Moves an entry (a folder with everything in it) to another place below the root. What is
// already at the destination is never replaced (EEXIST).
Status rename_below(const RootFolder& root, const std::filesystem::path& from,
                    const std::filesystem::path& to);
Status rename_below(const std::filesystem::path& root, const std::filesystem::path& from,
                    const std::filesystem::path& to);

// The entry's own status (a link is not followed); none when it or a folder above it is
// missing. An empty `relative` is the root.
Result<std::optional<struct stat>> status_below(const RootFolder& root,
                                                const std::filesystem::path& relative);
Result<std::optional<struct stat>> status_below(const std::filesystem::path& root,
                                                const std::filesystem::path& relative);

// Removes the temporary files that atomic writes cut short (a kill, a crash) left in the
// folder: those at least ten minutes old. Younger ones may belong to a write in progress, of
// this process or another installation sharing the folder, and stay. Best effort: a folder
// that cannot be listed, or a file that cannot go, is passed over.
void remove_stale_write_temps_below(const RootFolder& root, const std::filesystem::path& relative);
void remove_stale_write_temps_below(const std::filesystem::path& root, const std::filesystem::path& relative);

// Walking a folder through descriptors: each sub-folder is opened relative to the open folder
// above it and never through a link, so that a folder swapped for a link while the walk runs
// is not followed out of it.

// The root folder, opened as given.
Result<UniqueFd> open_root_folder(const std::filesystem::path& root);

// The sub-folder `name` of an open folder; none when the entry is no folder (a link, another
// file, or nothing).
Result<std::optional<UniqueFd>> open_sub_folder(int folder_fd, const std::string& name);

// The open folder's entries in the order the file system lists them, without "." and "..".
Result<std::vector<RootedEntry>> list_open_folder(int folder_fd);

// remove_stale_write_temps_below for a folder that is open already.
void remove_stale_write_temps_in(int folder_fd);

// Removes a file, a link (the link itself) or a folder with everything in it; links met
// inside the folder are removed, never followed. A missing entry is no error.
Status remove_below(const RootFolder& root, const std::filesystem::path& relative);
Status remove_below(const std::filesystem::path& root, const std::filesystem::path& relative);

}  // namespace tessak
