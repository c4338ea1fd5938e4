#pragma once

#include <cstdint>
#include <string_view>

#include "common/error.hpp"

struct sqlite3;

namespace tessak::sqlite {

// The failure that SQLite reported on `handle` with result code `code`: SQLite's own message
// when it has one, else "Error code {}: {}" with the extended code and its description.
AppError app_error_from_db(sqlite3* handle, int code);

// A result code without a connection to ask for a message.
AppError app_error_from_code(int code);

// The failures that the database layer itself detects.
namespace db_error {
AppError single_threaded();
AppError invalid_column_type(std::string_view type, int index, std::string_view name);
AppError conversion(std::string_view type, int index, std::string_view message);
AppError integer_out_of_range(std::int64_t value, int index);
AppError nul_byte(std::size_t position);
AppError execute_returned_results();
AppError query_returned_no_rows();
AppError invalid_column_index(int index);
AppError invalid_column_name(std::string_view name);
AppError changed_rows(std::int64_t count);
AppError multiple_statements();
AppError wrong_parameter_count(int given, int needed);
AppError syntax_error(std::string_view message, std::string_view sql, int offset);
}  // namespace db_error

}  // namespace tessak::sqlite
