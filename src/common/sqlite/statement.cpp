/*
 * Wraps one prepared sqlite3_stmt for binding, stepping, resetting and typed column reads, turning
 * each non-OK SQLite code into an AppError from the statement's connection. A statement that came
 * from a cache hands its handle back to that cache instead of being finalized. Both destruction
 * and move assignment go through release(). The getters check the stored type and fail with the
 * column's name and type rather than converting.
 */
#include "common/sqlite/statement.hpp"

#include <sqlite3.h>

#include "common/sqlite/error.hpp"
#include "common/sqlite/statement_cache.hpp"
#include "common/utf8.hpp"

namespace tessak::sqlite {

Statement::~Statement() { release(); }

void Statement::release() {
  // stmt_ is cleared first, so a second call does nothing.
  sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
  if (!stmt) return;
  if (cache_) {
    cache_->give_back(slot_, stmt);
    // Dropped right away, so this statement keeps no share in the cache once its handle is back.
    cache_.reset();
  } else {
    sqlite3_finalize(stmt);
  }
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    cache_ = std::move(other.cache_);
    slot_ = other.slot_;
  }
  return *this;
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

Status Statement::check_parameter_count(int given) const {
  const int needed = parameter_count();
  if (given != needed) return fail(db_error::wrong_parameter_count(given, needed));
  return {};
}

Status Statement::check_bind(int code) const {
  if (code != SQLITE_OK) return fail(app_error_from_db(db_, code));
  return {};
}

Status Statement::bind_null(int index) { return check_bind(sqlite3_bind_null(stmt_, index)); }

Status Statement::bind_int64(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind_double(int index, double value) {
  return check_bind(sqlite3_bind_double(stmt_, index, value));
}

Status Statement::bind_text(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view only has to live through this call.
  return check_bind(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_blob(int index, Blob bytes) {
  // A null pointer would bind NULL instead of an empty blob.
  static const std::uint8_t empty = 0;
  const void* data = bytes.empty() ? &empty : bytes.data();
  return check_bind(sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT));
}

// Answers true while a row is ready and false once the statement has run to its end. Any other
// code, such as busy or a constraint failure, becomes an error.
Result<bool> Statement::step() {
  const int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return fail(app_error_from_db(db_, code));
}

Status Statement::reset() {
  const int code = sqlite3_reset(stmt_);
  if (code != SQLITE_OK) return fail(app_error_from_db(db_, code));
  return {};
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? name : "";
}

Result<int> Statement::column_index(std::string_view name) const {
  for (int i = 0; i < column_count(); ++i) {
    // Names are compared without regard to ASCII case. If a result repeats a name, the first
    // matching column wins.
    if (sqlite3_stricmp(column_name(i).c_str(), std::string(name).c_str()) == 0) return i;
  }
  return fail(db_error::invalid_column_name(name));
}

std::string_view Statement::column_type_name(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    // SQLITE_NULL lands here, as does any code not listed above.
    default: return "Null";
  }
}

bool Statement::column_is_null(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

Status Statement::check_column_index(int index) const {
  if (index < 0 || index >= column_count()) return fail(db_error::invalid_column_index(index));
  return {};
}

AppError Statement::integer_out_of_range(std::int64_t value, int index) {
  return db_error::integer_out_of_range(value, index);
}

AppError Statement::wrong_type(int index) const {
  return db_error::invalid_column_type(column_type_name(index), index, column_name(index));
}

Result<std::int64_t> Statement::get_int64(int index) const {
  // Only a stored integer is accepted; a real, or text that looks like a number, fails instead of
  // being converted.
  if (sqlite3_column_type(stmt_, index) != SQLITE_INTEGER) return fail(wrong_type(index));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
}

Result<double> Statement::get_double(int index) const {
  const int type = sqlite3_column_type(stmt_, index);
  // A stored integer widens to double, while text, blob and NULL fail.
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return fail(wrong_type(index));
  return sqlite3_column_double(stmt_, index);
}

Result<std::string_view> Statement::get_text_view(int index) const {
  // The index is checked first, so an index out of range reports that rather than a type mismatch.
  TRY_STATUS(check_column_index(index));
  if (sqlite3_column_type(stmt_, index) != SQLITE_TEXT) return fail(wrong_type(index));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  const std::string_view text = data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
  // The view points into SQLite's row and is good only until the next step or reset. Text that is
  // not valid UTF-8 fails as a conversion error.
  if (auto error = utf8_error(text)) return fail(db_error::conversion("Text", index, *error));
  return text;
}

// Copies the checked text so that it outlives the row.
Result<std::string> Statement::get_text(int index) const { return std::string(TRY(get_text_view(index))); }

Result<Blob> Statement::get_blob_view(int index) const {
  if (sqlite3_column_type(stmt_, index) != SQLITE_BLOB) return fail(wrong_type(index));
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  // A null pointer or a size of zero both come back as an empty Blob.
  if (data == nullptr || size <= 0) return Blob{};
  return Blob(data, static_cast<std::size_t>(size));
}

}  // namespace tessak::sqlite
