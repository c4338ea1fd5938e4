#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
  // Only for a regular file met as itself: a link's target can change behind the link's back.
  std::optional<RunbookFileStamp> stamp;
};

// Every Markdown file under the folder, depth first in the file system's listing order. Hidden
// names and unreadable folders are left out; links to folders are followed.
std::vector<RunbookFile> list_runbook_files(const std::filesystem::path& folder);

// One runbook as the walk yields it; none when it cannot be read or is not UTF-8.
std::optional<RunbookRecord> read_runbook(const std::filesystem::path& notes_root, const std::filesystem::path& file);

// Every Markdown runbook under the folder, depth first in the file system's listing order.
// Hidden names, unreadable entries and files that are not UTF-8 are left out; it never fails.
// The files are read and parsed on several threads; the list is the same as a one-thread walk.
std::vector<RunbookRecord> collect_runbooks(const std::filesystem::path& notes_root,
                                            const std::filesystem::path& folder);

}  // namespace tessak
