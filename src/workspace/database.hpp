#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "common/sqlite/connection.hpp"

namespace tessak {

// "tessak.db" at the root of the application-data workspace, "data/tessak.sqlite" in any
// other. Touches no file.
std::filesystem::path database_path(const std::filesystem::path& root, std::string_view storage_kind);

// Where a database file lies: its folder, held open, and its name there.
struct DatabaseLocation {
  RootFolder folder;
  std::string name;

  std::filesystem::path path() const { return folder.path() / name; }
};

// The database's place in a workspace folder held open (see database_path): the `data` folder
// is made when missing and opened as open_folder_following_own_links opens it, so that a link
// another user put in its place is refused, naming it.
Result<DatabaseLocation> database_location(const RootFolder& root, std::string_view storage_kind);

// Opens (creating when missing) with a 5 s busy timeout, write-ahead logging, foreign keys on,
// and runs the schema script. The database and its journals are reached through the held folder
// (sqlite_in_folder.hpp). A link in place of the database or one of its journals (a symbolic
// link, or a file with other names as well) is refused as an Io error naming it, before anything
// is opened.
Result<sqlite::Connection> open_database(const DatabaseLocation& location);
// The same for a file named by its path, whose folder is opened once, as
// open_folder_following_own_links opens it.
Result<sqlite::Connection> open_database(const std::filesystem::path& path);

// A consistent, compacted copy of the whole database into a new file of the held folder.
Status vacuum_into(sqlite::Connection& connection, const DatabaseLocation& destination);
// The same for a file named by its path, whose folder is made when missing and opened once, as
// open_folder_following_own_links opens it.
Status vacuum_into(sqlite::Connection& connection, const std::filesystem::path& destination);

}  // namespace tessak
