#pragma once

#include <sys/types.h>

#include <compare>
#include <map>
#include <memory>
#include <mutex>

#include "common/error.hpp"
#include "common/root_folder.hpp"

namespace tessak::sqlite {

// SQLite's file layer keeps one record of a database file's shared memory per process, shared
// by every connection to that file: it is named once, from the file name of the connection that
// made it, and at the close of the process's last connection to the file it removes the file by
// that name. A name that leads through "/proc/self/fd/N" is only good while descriptor N stays
// open: the system hands the number out again to the next folder opened, and the removal would
// then hit that folder's live shared memory, which others still write through. So every
// connection to the files of one folder names them through one descriptor, the first one
// offered while none was held, and that descriptor stays open until the last of those
// connections has closed its files.
class HeldFolders {
 public:
  // The folder through which a new connection names its files in `folder` (the same folder,
  // told by device and inode): the one the connections still open there use, else `folder`.
  // The connection keeps the answer until its files are closed.
  Result<std::shared_ptr<const RootFolder>> hold(const RootFolder& folder);

 private:
  struct Identity {
    dev_t device;
    ino_t inode;
    auto operator<=>(const Identity&) const = default;
  };

  std::mutex mutex_;  // leaf: held only to find or add an entry
  // A held descriptor keeps its folder's inode from being reused, so an identity here never
  // stands for another folder while its entry lives.
  std::map<Identity, std::weak_ptr<const RootFolder>> held_;
};

}  // namespace tessak::sqlite
