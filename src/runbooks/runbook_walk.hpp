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

// Every Markdown file under the folder, depth first in the file system's listing order. Hidden
// names and unreadable folders are left out; links to folders are followed.
std::vector<RunbookFile> list_runbook_files(const std::filesystem::path& folder);

// The runbook files under the folder that one command reads, in walk order: those that the
// read budget takes by their size. The others go to `left_out`, unread.
std::vector<RunbookFile> list_runbook_files_within_budget(const std::filesystem::path& notes_root,
                                                          const std::filesystem::path& folder,
                                                          std::vector<LeftOutFile>& left_out);

// One runbook as the walk yields it; none when it cannot be read, is larger than `max_bytes`
// or is not UTF-8.
std::optional<RunbookRecord> read_runbook(const std::filesystem::path& notes_root, const std::filesystem::path& file,
                                          std::size_t max_bytes);

// Every Markdown runbook under the folder that the read budget takes, depth first in the file
// system's listing order; the runbooks it does not take go to `left_out`. Hidden names,
// unreadable entries and files that are not UTF-8 are left out silently; it never fails. The
// files are read and parsed on several threads; the list is the same as a one-thread walk.
std::vector<RunbookRecord> collect_runbooks(const std::filesystem::path& notes_root,
                                            const std::filesystem::path& folder, std::vector<LeftOutFile>& left_out);

}  // namespace tessak
