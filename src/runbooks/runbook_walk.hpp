#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notes/notes_folder.hpp"
#include "runbooks/runbook_record.hpp"

namespace tessak {

// What tells a file's content apart from an earlier read of it without reading it again.
struct RunbookFileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const RunbookFileStamp&) const = default;
};

struct RunbookFile {
  std::string path;
  // What the status of the file (of a link's target) claims, before anything is read.
  std::uint64_t size = 0;
  // Only for a regular file met as itself: a link's target can change behind the link's back.
  std::optional<RunbookFileStamp> stamp;
};

// The runbook files under the folder that one command reads: every Markdown file, depth first in
// the file system's listing order, that the read budget takes by its size. Hidden names and
// unreadable folders are left out silently; links to folders are followed. The others go to
// `left_out`, unread: those the read budget does not take, those behind another user's link to
// outside the notes folder (the user's own links lead where the user chose), and, when the walk
// meets its bound (kMaxWalkedEntries), where it stopped.
std::vector<RunbookFile> list_runbook_files_within_budget(const std::filesystem::path& notes_root,
                                                          const std::filesystem::path& folder,
                                                          std::vector<LeftOutFile>& left_out);

// One runbook as the walk yields it; none when it cannot be read, is larger than the size the
// walk took or is not UTF-8.
std::optional<RunbookRecord> read_runbook(const std::filesystem::path& notes_root, const RunbookFile& file);

// Every runbook of the files above, in their order, with what they leave out in `left_out`.
// Unreadable entries and files that are not UTF-8 are left out silently; it never fails. The
// files are read and parsed on several threads; the list is the same as a one-thread walk.
std::vector<RunbookRecord> collect_runbooks(const std::filesystem::path& notes_root,
                                            const std::filesystem::path& folder, std::vector<LeftOutFile>& left_out);

}  // namespace tessak
