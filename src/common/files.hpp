#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "common/error.hpp"
#include "common/unique_fd.hpp"

namespace tessak {

class FlushBatch;

// The most that is read of a file that a user or another installation can place. A record
// (the manifest, a change record, an approval request, an identity, a grant, the sync state) is
// a few KiB, so a file far beyond that is no record; a note, a runbook or an attachment may be
// large, but no larger than what the relay carries to the other devices.
inline constexpr std::size_t kMaxRecordFileBytes = std::size_t{4} << 20;
inline constexpr std::size_t kMaxDocumentFileBytes = std::size_t{64} << 20;

// Reads a whole file. Every read of a file that a user or another installation can place goes
// through here: the file is opened without waiting and read only when it is a regular file, so
// that a named pipe (whose opening waits for a writer), a device (which may never end) or a
// socket put where a file is expected cannot stall or flood the reader. Such a file is an Io
// error naming the path; a folder is the system's EISDIR, as reading one gives. Links are
// followed. A file larger than `max_bytes` is an Io error naming the path, found without
// reading it when its status says so; memory is taken as the bytes come, never from the size
// the status claims, so that a sparse file or a kernel file that says it is empty costs no more
// than the bound.
Result<std::string> read_file_text(const std::filesystem::path& path, std::size_t max_bytes = kMaxRecordFileBytes);

// The same for `name` in the open folder `dir_fd` (or AT_FDCWD), opened with `flags` added
// (O_NOFOLLOW). `shown` is the path that errors name. When the opening itself fails, with
// anything but what only a socket or a missing device gives, its error number goes to
// `open_error` (left 0 otherwise) so that the caller can word it: a missing file may be no
// error at all, a refused link is named as such.
Result<std::string> read_regular_file_at(int dir_fd, const char* name, int flags, const std::filesystem::path& shown,
                                         std::size_t max_bytes, int* open_error = nullptr);

// A regular file opened as read_regular_file_at opens it (links in `flags` as there, never
// waiting, anything but a regular file refused alike), with the status of what was opened: for
// a reader that takes the bytes a piece at a time.
struct OpenedFile {
  UniqueFd fd;
  struct stat info {};
};
Result<OpenedFile> open_regular_file_at(int dir_fd, const char* name, int flags, const std::filesystem::path& shown,
                                        int* open_error = nullptr);

// What a file this program writes keeps of a mode, whether given or taken from the file it comes
// from or replaces: the permission bits alone. A set-user-id, set-group-id or sticky bit is never
// carried over, as the system's own copy does not carry it: a program another user placed with
// such a bit would become a program of this user's running with this user's ids.
mode_t permission_bits(mode_t mode);

// Replaces the file's content so that no reader ever sees it half written: the text goes to a
// temporary file in the same folder, is flushed to disk and renamed over the target. Missing
// parent folders are created first. `mode` applies to a new file (an existing one keeps its
// mode unless `mode` is given); of either, only the permission bits (permission_bits).
Status write_file_atomic(const std::filesystem::path& path, std::string_view content,
                         std::optional<mode_t> mode = std::nullopt);

// The same, for the entry `name` of the open folder `dir_fd`: the temporary file and the
// rename stay inside that folder whatever its path has become meanwhile. With a batch, the
// file is not flushed here but by the batch's flush().
Status write_file_atomic_at(int dir_fd, std::string_view name, std::string_view content,
                            std::optional<mode_t> mode = std::nullopt, FlushBatch* batch = nullptr);
// The same with the bytes of the open file `source_fd`, from where it stands to its end, taken
// a fixed-size chunk at a time: for a copy of a file of any size, which is never held whole.
Status write_file_atomic_from(int dir_fd, std::string_view name, int source_fd,
                              std::optional<mode_t> mode = std::nullopt, FlushBatch* batch = nullptr);
// The same for a read-modify-write that another process may race: once the new content is on
// disk, `unchanged()` is asked just before the rename whether the entry still holds what the
// caller read; when it does not, the entry is left as it is and the answer is false.
Result<bool> write_file_atomic_at_if(int dir_fd, std::string_view name, std::string_view content,
                                     const std::function<bool()>& unchanged);
// The same for a caller that has just looked at the entry itself: `seen` is its status (links
// not followed), none when nothing was there, so that the entry is not looked at twice.
Status write_file_atomic_over(int dir_fd, std::string_view name, const std::optional<struct stat>& seen,
                              std::string_view content, std::optional<mode_t> mode = std::nullopt,
                              FlushBatch* batch = nullptr);

// What tells a file from another one put at its name later.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A new file, written whole under a temporary name in an open folder and then given a name where
// nothing is: an item that is new never replaces one that another writer (this program's page,
// a sync run, another installation sharing the folder) put at the same name a moment before. A
// name found taken leaves the file unnamed, for the caller to try another name or settle with
// what is there. Unless it was placed, the temporary file goes with the object.
class NewFile {
 public:
  // Writes the content beside `name_hint` (which names the temporary file only) in the open
  // folder, with `mode` or else 0666 less the umask (only the permission bits, as
  // permission_bits keeps them). Without a batch it is flushed to disk before it can be placed;
  // with one, it reaches the disk at the batch's flush().
  static Result<NewFile> write(int dir_fd, std::string_view name_hint, std::string_view content,
                               std::optional<mode_t> mode = std::nullopt, FlushBatch* batch = nullptr);
  NewFile(NewFile&& other) noexcept = default;
  NewFile& operator=(NewFile&&) = delete;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();

  // Gives the file the name `name` when nothing is there, a link included: true. False when the
  // name is taken; the file is then still unnamed. After true the object has done its work.
  Result<bool> place_as(std::string_view name);
  bool placed() const { return temp_name_.empty(); }

  // The file's device and inode, asked before place_as while only this object names the file:
  // for a caller whose later step may fail and who then takes back the name it took
  // (remove_if_same_file), never what another writer put at that name since.
  Result<FileIdentity> identity() const;

 private:
  NewFile(UniqueFd folder, std::string temp_name, std::size_t bytes, FlushBatch* batch)
      : folder_(std::move(folder)), temp_name_(std::move(temp_name)), bytes_(bytes), batch_(batch) {}

  UniqueFd folder_;
  std::string temp_name_;  // empty once placed
  std::size_t bytes_ = 0;
  FlushBatch* batch_ = nullptr;
};

// The new file written and placed at `name` of the open folder in one step, as NewFile does:
// false, with nothing written there, when the name is taken.
Result<bool> write_new_file_at(int dir_fd, std::string_view name, std::string_view content,
                               std::optional<mode_t> mode = std::nullopt, FlushBatch* batch = nullptr);

// Removes the entry `name` of the open folder when it is still the file `identity` (its own
// status, a link not followed): false, with nothing removed, when anything else or nothing is
// there. Between the look and the removal lies no more than the file system allows.
Result<bool> remove_if_same_file(int dir_fd, std::string_view name, const FileIdentity& identity);

// Files written now and made durable together, for work that writes many files and then saves
// a record of its progress: the record, saved after flush(), never covers a file that a crash
// could still take back, while the disk is waited on once per batch instead of once per file.
// A write through the batch replaces its file at once, as every atomic write does, and reaches
// the disk at flush(). A staged file takes its name only at flush(), once everything written
// before it is on disk: for a file whose presence vouches for the others. Staged files that
// were never put in place are removed with the batch.
class FlushBatch {
 public:
  FlushBatch() = default;
  ~FlushBatch();
  FlushBatch(const FlushBatch&) = delete;
  FlushBatch& operator=(const FlushBatch&) = delete;

  // Writes the content beside the path now, under a temporary name; flush() gives it the path.
  // Missing parent folders are created.
  Status stage(const std::filesystem::path& path, std::string_view content);
  // The same for the entry `name` of a folder the caller holds open, which flush() puts in place
  // in that very folder, whatever its path has become meanwhile; `path` is what stages() knows
  // it by. For many files into one folder without looking the folder up for each.
  Status stage_in(int dir_fd, std::string_view name, std::string_view content, const std::filesystem::path& path);
  // Whether a staged file waits to take that path.
  bool stages(const std::filesystem::path& path) const;
  // Bytes written through the batch since its last flush.
  std::size_t bytes() const { return bytes_; }
  bool empty() const { return file_systems_.empty() && staged_.empty(); }

  // Flushes each file system that holds something of the batch once (syncfs: every file and
  // folder written, at the cost of whatever else waits to be written there, which on a desktop
  // is little against one wait on the disk per file), then puts the staged files in place and
  // flushes their folders. Afterwards the batch is empty. `before_placing` runs just before the
  // first staged file takes its name, when there is one.
  Status flush(const std::function<void()>& before_placing = {});

  // For the writers: something written in the open folder (a file, or a folder made in it).
  void add_written(int dir_fd, std::size_t bytes);

 private:
  struct Folder {
    UniqueFd fd;
    dev_t device = 0;
    ino_t inode = 0;
  };
  struct Staged {
    std::size_t folder;  // index into staged_folders_
    std::string temp_name;
    std::string name;
    std::filesystem::path path;
  };
  // The entry for the open folder's file system (by device) or the folder itself (by inode),
  // whose status `info` is (none when it could not be read).
  static std::size_t index_in(std::vector<Folder>& list, int dir_fd, const struct stat* info, bool by_inode);

  std::vector<Folder> file_systems_;  // one folder of each file system written to
  std::vector<Folder> staged_folders_;
  std::vector<Staged> staged_;
  std::size_t bytes_ = 0;
};

// Whether `name` is the temporary file of an atomic write: "." + the target's name + ".tmp-"
// and 8 lower-case hex digits.
bool is_atomic_write_temp_name(std::string_view name);

}  // namespace tessak
