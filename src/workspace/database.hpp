#pragma once

#include <filesystem>
#include <string_view>

#include "common/error.hpp"
#include "common/sqlite/connection.hpp"

namespace tessak {

// "tessak.db" at the root of the application-data workspace, "data/tessak.sqlite" in any
// other. Touches no file.
std::filesystem::path database_path(const std::filesystem::path& root, std::string_view storage_kind);

// Opens (creating when missing) with a 5 s busy timeout, write-ahead logging, foreign keys on,
// and runs the schema script. A link in place of the database or one of its journals (a
// symbolic link, or a file with other names as well), or in place of its folder when another
// user made it, is refused as an Io error naming it, before anything is opened.
Result<sqlite::Connection> open_database(const std::filesystem::path& path);

// A consistent, compacted copy of the whole database into a new file, in a folder that is no
// link another user made.
Status vacuum_into(sqlite::Connection& connection, const std::filesystem::path& destination);

}  // namespace tessak
