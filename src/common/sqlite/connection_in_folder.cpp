#include "common/sqlite/connection_in_folder.hpp"

#include <sqlite3.h>

#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "common/sqlite/error.hpp"
#include "common/sqlite/held_folders.hpp"
#include "common/utf8.hpp"

namespace tessak {
namespace {

constexpr const char* kVfsName = "tessak-held-folder";
constexpr const char* kHolderName = "tessak_held_folder";

// An absolute name stays as it is given: SQLite's own layer would resolve "/proc/self/fd/N" into
// the folder's path. A relative one (nothing here makes one) is left to that layer.
int full_name_as_given(sqlite3_vfs*, const char* name, int size, char* out) {
  if (name[0] != '/') {
    sqlite3_vfs* base = sqlite3_vfs_find("unix");
    return base->xFullPathname(base, name, size, out);
  }
  const std::size_t length = std::strlen(name);
  if (length + 1 > static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}

// SQLite's own layer with the one change, registered once and never changed afterwards, with
// the record of the folders that the names of its connections lead through: the process's, as
// SQLite's own record of each file's shared memory is.
class HeldFolderVfs {
 public:
  HeldFolderVfs() {
    sqlite3_vfs* base = sqlite3_vfs_find("unix");
    if (base == nullptr) return;
    vfs_ = *base;
    vfs_.pNext = nullptr;
    vfs_.zName = kVfsName;
    vfs_.xFullPathname = &full_name_as_given;
    code_ = sqlite3_vfs_register(&vfs_, 0);
  }
  HeldFolderVfs(const HeldFolderVfs&) = delete;
  HeldFolderVfs& operator=(const HeldFolderVfs&) = delete;

  int code() const { return code_; }
  sqlite::HeldFolders& folders() { return folders_; }

 private:
  int code_ = SQLITE_ERROR;
  sqlite3_vfs vfs_{};
  sqlite::HeldFolders folders_;
};

// Never released: SQLite keeps using the layer until the process has ended.
HeldFolderVfs& registered_vfs() {
  static HeldFolderVfs& registered = *new HeldFolderVfs();
  return registered;
}

// The connection holds the folder through a function of its own, which SQLite releases once the
// connection's files are closed: the journals of its last transaction, and the shared memory at
// the process's last close, are removed through the folder's descriptor too.
using HeldFolder = std::shared_ptr<const RootFolder>;
void release_folder(void* held) { delete static_cast<HeldFolder*>(held); }

void answer_nothing(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }

}  // namespace

std::string sqlite_name_in_folder(const RootFolder& folder, const std::string& name) {
  return fmt::format("/proc/self/fd/{}/{}", folder.fd(), name);
}

Result<sqlite::Connection> open_sqlite_in_folder(const RootFolder& folder, const std::string& name) {
  const std::string shown = path_text(folder.path() / name);
  if (sqlite3_threadsafe() == 0) return fail(sqlite::db_error::single_threaded());
  if (name.empty() || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
    return fail(AppError::other("invalid database file name " + shown));
  }
  HeldFolderVfs& vfs = registered_vfs();
  if (vfs.code() != SQLITE_OK) return fail(sqlite::app_error_from_code(vfs.code()));
  // Declared before the connection, so that a connection given up before it holds the folder
  // itself closes while the folder is still open.
  HeldFolder held = TRY(vfs.folders().hold(folder));
  const std::string file_name = sqlite_name_in_folder(*held, name);
  // As sqlite::Connection::open opens a file: used by one thread at a time.
  const int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(file_name.c_str(), &handle, flags, kVfsName);
  sqlite::Connection connection(handle);
  if (code != SQLITE_OK) {
    if (handle == nullptr) return fail(sqlite::app_error_from_code(code));
    const AppError error = sqlite::app_error_from_db(handle, code);
    return fail(AppError::db(error.message() + ": " + shown));
  }
  sqlite3_extended_result_codes(handle, 1);
  // On failure SQLite releases the holder itself.
  const int holding = sqlite3_create_function_v2(handle, kHolderName, 0, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                                 new HeldFolder(held), &answer_nothing, nullptr, nullptr,
                                                 &release_folder);
  if (holding != SQLITE_OK) return fail(sqlite::app_error_from_db(handle, holding));
  return connection;
}

}  // namespace tessak
