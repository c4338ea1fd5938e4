#include "common/sqlite/connection.hpp"

#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace tessak::sqlite {
namespace {

bool only_white_space(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  }
  return true;
}

Status check_no_nul(std::string_view text) {
  if (const auto position = text.find('\0'); position != std::string_view::npos) {
    return fail(db_error::nul_byte(position));
  }
  return {};
}

// Prepares the statement at the start of `sql`; `tail` receives what follows it. A syntax
// error that SQLite can place names its offset.
Result<sqlite3_stmt*> prepare_one(sqlite3* db, std::string_view sql, std::string_view& tail) {
  sqlite3_stmt* stmt = nullptr;
  const char* rest = nullptr;
  const int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, &rest);
  if (code != SQLITE_OK) {
    const int offset = sqlite3_error_offset(db);
    if (offset >= 0 && sqlite3_extended_errcode(db) == code) {
      return fail(db_error::syntax_error(sqlite3_errmsg(db), sql, offset));
    }
    return fail(app_error_from_db(db, code));
  }
  tail = rest ? sql.substr(static_cast<std::size_t>(rest - sql.data())) : std::string_view{};
  return stmt;
}

}  // namespace

Result<Connection> Connection::open(const std::filesystem::path& path, OpenOptions options) {
  if (sqlite3_threadsafe() == 0) return fail(db_error::single_threaded());
  const std::string& name = path.native();
  TRY_STATUS(check_no_nul(name));
  // This SQLite may be built with URI names on for every open; a name that starts with
  // "file:" is made to look like the plain relative path it is.
  const std::string file_name = name.starts_with("file:") ? "./" + name : name;
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  flags |= options.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (options.create && !options.read_only) flags |= SQLITE_OPEN_CREATE;
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(file_name.c_str(), &handle, flags, nullptr);
  Connection connection(handle);
  if (code != SQLITE_OK) {
    if (handle == nullptr) return fail(app_error_from_code(code));
    const AppError error = app_error_from_db(handle, code);
    return fail(AppError::db(error.message() + ": " + name));
  }
  sqlite3_extended_result_codes(handle, 1);
  return connection;
}

Connection::~Connection() { close(); }

void Connection::close() noexcept {
  // Idle statements are finalized first, so that the handle closes at once rather than
  // lingering until they are.
  if (statements_) statements_->close();
  if (handle_) sqlite3_close_v2(std::exchange(handle_, nullptr));
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    statements_ = std::move(other.statements_);
  }
  return *this;
}

Status Connection::set_busy_timeout(std::chrono::milliseconds timeout) {
  const int code = sqlite3_busy_timeout(handle_, static_cast<int>(timeout.count()));
  if (code != SQLITE_OK) return fail(app_error_from_db(handle_, code));
  return {};
}

Status Connection::execute_batch(std::string_view sql) {
  TRY_STATUS(check_no_nul(sql));
  std::string_view rest = sql;
  while (!only_white_space(rest)) {
    std::string_view tail;
    sqlite3_stmt* raw = TRY(prepare_one(handle_, rest, tail));
    rest = tail;
    if (raw == nullptr) continue;  // a comment or an empty statement
    Statement statement(handle_, raw);
    while (TRY(statement.step())) {
    }
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  const auto [slot, idle] = statements_ ? statements_->take(sql) : std::pair<CachedStatementSlot*, sqlite3_stmt*>{};
  if (idle) return Statement(handle_, idle, statements_, slot);
  TRY_STATUS(check_no_nul(sql));
  std::string_view tail;
  sqlite3_stmt* raw = TRY(prepare_one(handle_, sql, tail));
  if (raw == nullptr) return fail(app_error_from_code(SQLITE_MISUSE));
  // Only a text that passed every check is cached: the cache skips them next time.
  if (!only_white_space(tail)) {
    sqlite3_finalize(raw);
    return fail(db_error::multiple_statements());
  }
  if (slot) return Statement(handle_, raw, statements_, slot);
  return Statement(handle_, raw);
}

std::filesystem::path Connection::file_path() const {
  const char* name = handle_ ? sqlite3_db_filename(handle_, "main") : nullptr;
  return name ? std::filesystem::path(name) : std::filesystem::path();
}

std::int64_t Connection::changes() const { return sqlite3_changes64(handle_); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }

Result<Transaction> Transaction::begin(Connection& connection) {
  TRY_STATUS(connection.execute_batch("BEGIN DEFERRED"));
  return Transaction(connection);
}

Transaction::~Transaction() {
  if (connection_) (void)rollback();
}

Status Transaction::commit() {
  Connection* connection = std::exchange(connection_, nullptr);
  if (connection == nullptr) return {};
  auto status = connection->execute_batch("COMMIT");
  // A failed COMMIT (a busy database) leaves the transaction open; end it rather than let
  // later statements join it.
  if (!status && sqlite3_get_autocommit(connection->handle()) == 0) {
    (void)connection->execute_batch("ROLLBACK");
  }
  return status;
}

Status Transaction::rollback() {
  Connection* connection = std::exchange(connection_, nullptr);
  if (connection == nullptr) return {};
  return connection->execute_batch("ROLLBACK");
}

}  // namespace tessak::sqlite
