#include "workspace/database.hpp"

#include <chrono>

#include "common/utf8.hpp"
#include "workspace/schema.hpp"

namespace tessak {

std::filesystem::path database_path(const std::filesystem::path& root, std::string_view storage_kind) {
  if (storage_kind == "local_app_data") return root / "tessak.db";
  return root / "data" / "tessak.sqlite";
}

Result<sqlite::Connection> open_database(const std::filesystem::path& path) {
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
    std::filesystem::create_directories(parent, ec);
    if (ec) return fail(app_error_from_io(ec));
  }
  TRY(connection.execute("VACUUM INTO ?1", path_text(destination)));
  return {};
}

}  // namespace tessak
