#include "workspace/database.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include "common/planted_links.hpp"
#include "common/utf8.hpp"
#include "workspace/schema.hpp"
#include "common/sqlite/connection_in_folder.hpp"

namespace tessak {
namespace {

constexpr std::string_view kAppDataKind = "local_app_data";

// The entry's own status in the folder, a link not followed; none when nothing is there.
Result<std::optional<struct stat>> entry_status(const DatabaseLocation& location, const std::string& name) {
  struct stat info {};
  if (::fstatat(location.folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return std::optional(info);
  if (errno == ENOENT) return std::optional<struct stat>{};
  return fail(AppError::io(path_text(location.folder.path() / name) + ": " + os_error_text(errno)));
}

// The database's folder may be one that others write (a team folder, a network share), where
// whoever writes can put a link to another file of the user's in place of the database or one of
// its journals: opening would write the program's tables and journals into that file. Checked
// once before opening: the links are planted beforehand, and SQLite opens none of these files
// through a link at its name.
Status refuse_planted_links(const DatabaseLocation& location) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string name = location.name + suffix;
    const auto status = TRY(entry_status(location, name));
    if (!status) continue;
    TRY_STATUS(refuse_linked_entry(*status, location.folder.path() / name));
  }
  return {};
}

Result<DatabaseLocation> location_of(const std::filesystem::path& path, MissingFolder missing) {
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  return DatabaseLocation{TRY(open_folder_following_own_links(folder, missing)), path.filename().native()};
}

}  // namespace

std::filesystem::path database_path(const std::filesystem::path& root, std::string_view storage_kind) {
  if (storage_kind == kAppDataKind) return root / "tessak.db";
  return root / "data" / "tessak.sqlite";
}

Result<DatabaseLocation> database_location(const RootFolder& root, std::string_view storage_kind) {
  if (storage_kind == kAppDataKind) return DatabaseLocation{root, "tessak.db"};
  return DatabaseLocation{TRY(open_folder_following_own_links(root, "data")), "tessak.sqlite"};
}

Result<sqlite::Connection> open_database(const DatabaseLocation& location) {
  TRY_STATUS(refuse_planted_links(location));
  auto connection = TRY(open_sqlite_in_folder(location.folder, location.name));
  TRY_STATUS(connection.set_busy_timeout(std::chrono::milliseconds(5000)));
  // The mode SQLite reports back is not checked: a database on a file system without shared
  // memory stays in its old mode and still works.
  TRY_STATUS(connection.execute_batch("PRAGMA journal_mode = WAL;"));
  TRY_STATUS(connection.execute_batch("PRAGMA foreign_keys = ON;"));
  TRY_STATUS(connection.execute_batch(kSchemaScript));
  return connection;
}

Result<sqlite::Connection> open_database(const std::filesystem::path& path) {
  return open_database(TRY(location_of(path, MissingFolder::Refuse)));
}

Status vacuum_into(sqlite::Connection& connection, const DatabaseLocation& destination) {
  if (TRY(entry_status(destination, destination.name))) {
    return fail(AppError::other("database already exists at " + path_text(destination.path())));
  }
  TRY(connection.execute("VACUUM INTO ?1", sqlite_name_in_folder(destination.folder, destination.name)));
  return {};
}

Status vacuum_into(sqlite::Connection& connection, const std::filesystem::path& destination) {
  return vacuum_into(connection, TRY(location_of(destination, MissingFolder::Make)));
}

}  // namespace tessak
