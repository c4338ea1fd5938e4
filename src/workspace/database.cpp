#include "workspace/database.hpp"

#include <chrono>

#include "common/planted_links.hpp"
#include "common/utf8.hpp"
#include "workspace/schema.hpp"

namespace tessak {
namespace {

// The database's folder may be one that others write (a team folder, a network share), where
// whoever writes can put a link to another file of the user's in place of the database, one of
// its journals or the folder: opening would write the program's tables and journals into that
// file, or journals beside it. Checked once before opening: the links are planted beforehand.
Status refuse_planted_links(const std::filesystem::path& database) {
  if (database.has_parent_path()) TRY_STATUS(refuse_link_of_another_user(database.parent_path()));
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    TRY_STATUS(refuse_linked_file(database.native() + suffix));
  }
  return {};
}

}  // namespace

std::filesystem::path database_path(const std::filesystem::path& root, std::string_view storage_kind) {
  if (storage_kind == "local_app_data") return root / "tessak.db";
  return root / "data" / "tessak.sqlite";
}

Result<sqlite::Connection> open_database(const std::filesystem::path& path) {
  TRY_STATUS(refuse_planted_links(path));
  auto connection = TRY(sqlite::Connection::open(path));
  TRY_STATUS(connection.set_busy_timeout(std::chrono::milliseconds(5000)));
  // The mode SQLite reports back is not checked: a database on a file system without shared
  // memory stays in its old mode and still works.
  TRY_STATUS(connection.execute_batch("PRAGMA journal_mode = WAL;"));
  TRY_STATUS(connection.execute_batch("PRAGMA foreign_keys = ON;"));
  TRY_STATUS(connection.execute_batch(kSchemaScript));
  return connection;
}

Status vacuum_into(sqlite::Connection& connection, const std::filesystem::path& destination) {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(destination, ec))) {
    return fail(AppError::other("database already exists at " + path_text(destination)));
  }
  if (const auto parent = destination.parent_path(); !parent.empty()) {
    TRY_STATUS(refuse_link_of_another_user(parent));
    std::filesystem::create_directories(parent, ec);
    if (ec) return fail(app_error_from_io(ec));
  }
  TRY(connection.execute("VACUUM INTO ?1", path_text(destination)));
  return {};
}

}  // namespace tessak
