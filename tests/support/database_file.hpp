#pragma once

#include <string>

#include "application/app_state.hpp"
#include "common/sqlite/statement.hpp"

namespace tessak::testing {

// The file behind the state's current database connection: tells which workspace is current.
inline std::string database_file(AppState& state) {
  auto db = state.db.lock();
  return db->query_row("PRAGMA database_list", [](const sqlite::Statement& s) { return s.get<std::string>(2); }).value();
}

}  // namespace tessak::testing
