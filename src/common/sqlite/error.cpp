/*
 * Builds the AppError values for database failures. app_error_from_db prefers the message the
 * connection itself holds and falls back to app_error_from_code, which formats the numeric code
 * with SQLite's description of it. The db_error functions format the layer's own fixed messages
 * around the values they are given.
 */
#include "common/sqlite/error.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

namespace tessak::sqlite {

AppError app_error_from_code(int code) {
  // For code 5 the text is "Error code 5: " followed by SQLite's description of that code.
  return AppError::db(fmt::format("Error code {}: {}", code, sqlite3_errstr(code)));
}

AppError app_error_from_db(sqlite3* handle, int code) {
  // Without a handle, or once SQLite has moved on to another code, the message would belong
  // to a different failure.
  if (handle == nullptr || sqlite3_extended_errcode(handle) != code) return app_error_from_code(code);
  const char* message = sqlite3_errmsg(handle);
  // A missing or empty message carries nothing to show, so the code's description is used instead.
  if (message == nullptr || *message == '\0') return app_error_from_code(code);
  return AppError::db(message);
}

namespace db_error {

// Returned wherever sqlite3_threadsafe() answers 0, before any connection is opened.
AppError single_threaded() {
  return AppError::db("SQLite was compiled or configured for single-threaded use only");
}
AppError invalid_column_type(std::string_view type, int index, std::string_view name) {
  return AppError::db(fmt::format("Invalid column type {} at index: {}, name: {}", type, index, name));
}
AppError conversion(std::string_view type, int index, std::string_view message) {
  return AppError::db(fmt::format("Conversion error from type {} at index: {}, {}", type, index, message));
}
AppError integer_out_of_range(std::int64_t value, int index) {
  return AppError::db(fmt::format("Integer {} out of range at index {}", value, index));
}
AppError nul_byte(std::size_t position) {
  return AppError::db(fmt::format("nul byte found in provided data at position: {}", position));
}
AppError execute_returned_results() {
  return AppError::db("Execute returned results - did you mean to call query?");
}
AppError query_returned_no_rows() { return AppError::db("Query returned no rows"); }
AppError invalid_column_index(int index) { return AppError::db(fmt::format("Invalid column index: {}", index)); }
AppError invalid_column_name(std::string_view name) {
  return AppError::db(fmt::format("Invalid column name: {}", name));
}
AppError changed_rows(std::int64_t count) { return AppError::db(fmt::format("Query changed {} rows", count)); }
AppError multiple_statements() { return AppError::db("Multiple statements provided"); }
// given is the number of values offered for binding, and needed is the statement's own parameter
// count.
AppError wrong_parameter_count(int given, int needed) {
  return AppError::db(
      fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", given, needed));
}
// offset counts bytes from the start of `sql`. In prepare_one that is the text still being
// prepared, which for a batch is the part after the statements already run.
AppError syntax_error(std::string_view message, std::string_view sql, int offset) {
  return AppError::db(fmt::format("{} in {} at offset {}", message, sql, offset));
}

}  // namespace db_error
}  // namespace tessak::sqlite
