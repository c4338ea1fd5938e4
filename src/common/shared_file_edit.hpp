#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

// A file that several installations sharing a folder rewrite whole (a workspace manifest, a
// document's comment threads). An edit made from bytes read earlier would undo what another
// installation wrote since, so every editor holds one advisory lock while it reads, edits and
// replaces the file, and just before its rename looks once more whether the file still holds
// what it read: for a writer that took no lock (a file system that gives none, an older
// version).

// The lock an editor holds: the entry `name` of the open folder, taken as hold_file_lock_within
// takes it (open to every user who may write into `writers_folder_fd`). Answers the lock file,
// which holds the lock until it is closed; where the file system takes no lock at all, the file
// unlocked, and the look before the rename is then what guards the edit. Another holder that
// keeps the lock for the whole `wait` is Other "{what} is being changed by another process:
// {shown} is still held after {n} s; try again": the thread that answers commands must not wait
// for ever on a holder that is stopped or hung.
Result<UniqueFd> hold_edit_lock(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                                int writers_folder_fd, std::chrono::milliseconds wait, std::string_view what);

// What an edit makes of the file's bytes (none when the file is missing): the new bytes, or none
// to leave the file as it is. An error ends the edit with the file untouched.
using FileBytesEdit = std::function<Result<std::optional<std::string>>(const std::optional<std::string>& bytes)>;

// Reads the entry `name` of the open folder as read_file_in reads it (`shown` naming it in
// errors, no more than `max_bytes`), edits the bytes and replaces the file through a temporary
// file and a rename, but only if, once the new bytes are on disk, the entry still holds the bytes
// read; when it does not, the edit runs again on the bytes there now. Nothing is written when the
// edit leaves the bytes as they were. Answers false when the file changed under every try.
Result<bool> edit_file_in(int folder_fd, const std::string& name, const std::filesystem::path& shown,
                          std::size_t max_bytes, const FileBytesEdit& edit);

}  // namespace tessak
