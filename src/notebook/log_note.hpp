#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessak {

// Notes that this installation keeps about a workspace's change log, so that a look at the log
// need not read all of it again: in its application-data folder ("notebook-logs/"), one per
// workspace folder and `kind`, never in the workspace itself, where a shared folder would carry
// them to installations that see the folder otherwise. None when there is no such folder.
std::optional<std::filesystem::path> log_note_path(const std::filesystem::path& workspace_root,
                                                   std::string_view kind = {});

// Written in place and not flushed: a note is only ever a shortcut, and one cut short by a
// crash does not read, so the log is then looked at whole. Never fails its caller.
void write_log_note(const std::filesystem::path& path, std::string_view text);

// Removes the note, so that the next look at the log reads the log itself.
void forget_log_note(const std::filesystem::path& path);

}  // namespace tessak
