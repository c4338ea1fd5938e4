#pragma once

#include "common/error.hpp"
#include "common/json/value.hpp"
#include "common/json/write.hpp"
#include "common/sqlite/connection.hpp"

namespace tessak {

// The page's settings object, stored whole and never looked into. Every object of it, at
// every depth, is stored and answered with its keys in ascending order.

// Null when nothing was saved.
Result<json::Json> get_settings(sqlite::Connection& db);
Status save_settings(sqlite::Connection& db, const json::Value& settings);

}  // namespace tessak
