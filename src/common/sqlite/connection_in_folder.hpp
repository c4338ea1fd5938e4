#pragma once

#include <string>

#include "common/error.hpp"
#include "common/root_folder.hpp"
#include "common/sqlite/connection.hpp"

namespace tessak {

// SQLite names every file of a database (the database and the journals it makes beside it) by a
// path, and its own file-system layer resolves that path into the folder's name, by which it then
// opens each journal, as late as the first write that needs one: in a folder that others may
// write, a swap of any folder on that path meanwhile would lead them elsewhere. The files opened
// here are reached through the descriptor of a folder held open instead ("/proc/self/fd/N/name",
// which the kernel resolves from the descriptor, not from a name), and never through a link in
// place of the file itself.

// Opens (creating when missing) the database `name` of the folder; the folder stays open for as
// long as the connection, and as any other connection of the process to a file in it. An error
// names the file by the folder's path.
Result<sqlite::Connection> open_sqlite_in_folder(const RootFolder& folder, const std::string& name);

// The name by which a connection that open_sqlite_in_folder opened reaches the file `name` of
// `folder` (VACUUM INTO): valid while the caller holds the folder.
std::string sqlite_name_in_folder(const RootFolder& folder, const std::string& name);

}  // namespace tessak
