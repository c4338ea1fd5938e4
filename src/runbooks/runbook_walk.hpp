#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/root_folder.hpp"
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

// A folder the walk entered, as it is reached again from the folder the walk started at when its
// files are read: each step opened from the one before, and taken only while it is the folder the
// walk found there.
struct RunbookFolderRoute;

struct RunbookFile {
  std::string path;
  // What the status of the file (of a link's target) claims, before anything is read.
  std::uint64_t size = 0;
  // Only for a regular file met as itself: a link's target can change behind the link's back.
  std::optional<RunbookFileStamp> stamp;
  // Where the walk met it: its folder, where its name begins in `path`, for a link the device and
  // inode of the file it led to, and the modification time of the entry itself (of a link, the
  // link's own).
  std::shared_ptr<const RunbookFolderRoute> folder;
  std::size_t name_at = 0;
  std::pair<dev_t, ino_t> linked{};
  timespec modified{};
};

// The runbook files under the folder that one command reads: every Markdown file, depth first in
// the file system's listing order, that the read budget takes by its size. The walk starts at the
// open folder (below the open notes folder) and opens every folder from the one above it. Hidden
// names and unreadable folders are left out silently; links to folders are followed. The others
// go to `left_out`, unread: those the read budget does not take, those behind another user's
// link to outside the notes folder (the user's own links lead where the user chose), and, when
// the walk meets its bound (kMaxWalkedEntries), where it stopped.
std::vector<RunbookFile> list_runbook_files_within_budget(const RootFolder& notes_root, const RootFolder& folder,
                                                          std::vector<LeftOutFile>& left_out);

// One runbook as the walk yields it, read where the walk met it; none when it cannot be read, is
// larger than the size the walk took, is not UTF-8, or is no longer reached as the walk reached
// it (a folder on the way, or a link, put in the place of the one the walk found).
std::optional<RunbookRecord> read_runbook(const RootFolder& notes_root, const RunbookFile& file);

// The same for the files at `indexes`, on several threads: each folder is opened once for the
// files of it that come one after another. `read(index, runbook)` is called once for each, from
// whichever thread read it.
void read_runbooks(const RootFolder& notes_root, const std::vector<RunbookFile>& files,
                   const std::vector<std::size_t>& indexes,
                   const std::function<void(std::size_t, std::optional<RunbookRecord>)>& read);

// Every runbook of the files above, in their order, with what they leave out in `left_out`.
// Unreadable entries and files that are not UTF-8 are left out silently; it never fails. The
// files are read and parsed on several threads; the list is the same as a one-thread walk.
std::vector<RunbookRecord> collect_runbooks(const RootFolder& notes_root, const RootFolder& folder,
                                            std::vector<LeftOutFile>& left_out);

}  // namespace tessak
