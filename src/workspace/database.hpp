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
// and runs the schema script.
Result<sqlite::Connection> open_database(const std::filesystem::path& path);

// A consistent, compacted copy of the whole database into a new file.
Status vacuum_into(sqlite::Connection& connection, const std::filesystem::path& destination);

}  // namespace tessak
