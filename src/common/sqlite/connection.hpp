#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>

#include "common/error.hpp"
#include "common/sqlite/error.hpp"
#include "common/sqlite/statement.hpp"
#include "common/sqlite/statement_cache.hpp"

struct sqlite3;

namespace tessak::sqlite {

struct OpenOptions {
  bool read_only = false;
  bool create = true;
};

// An open SQLite connection, closed when released. Used by one thread at a time (the
// callers hold a mutex around it), so it is opened without SQLite's per-connection mutex.
class Connection {
 public:
  // File names are plain paths: URI file names are never enabled, so that a path from a
  // user cannot switch on SQLite options.
  static Result<Connection> open(const std::filesystem::path& path, OpenOptions options = {});

  explicit Connection(sqlite3* handle) : handle_(handle) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), statements_(std::move(other.statements_)) {}
  Connection& operator=(Connection&& other) noexcept;

  sqlite3* handle() const { return handle_; }
  // The main database's file; empty for a database held in memory.
  std::filesystem::path file_path() const;

  Status set_busy_timeout(std::chrono::milliseconds timeout);

  // Runs every statement of `sql` in order, each on its own; the first failure stops it.
  Status execute_batch(std::string_view sql);

  // Exactly one statement; text after it other than white space is refused. The statement
  // comes from the connection's cache when the same text ran before, and goes back to it.
  Result<Statement> prepare(std::string_view sql);

  // Runs a statement that returns no rows; answers the number of rows it changed.
  template <class... P>
  Result<std::int64_t> execute(std::string_view sql, const P&... params) {
    auto statement = TRY(prepare(sql));
    TRY_STATUS(statement.bind_all(params...));
    if (TRY(statement.step())) return fail(db_error::execute_returned_results());
    return changes();
  }

  // Runs a query that must give at least one row and maps its first row.
  template <class F, class... P>
  auto query_row(std::string_view sql, F&& map_row, const P&... params)
      -> decltype(map_row(std::declval<const Statement&>())) {
    auto statement = TRY(prepare(sql));
    TRY_STATUS(statement.bind_all(params...));
    if (!TRY(statement.step())) return fail(db_error::query_returned_no_rows());
    return map_row(static_cast<const Statement&>(statement));
  }

  std::int64_t changes() const;
  std::int64_t last_insert_rowid() const;

 private:
  void close() noexcept;

  sqlite3* handle_ = nullptr;
  // Shared with the statements that are out, which may outlive the connection.
  std::shared_ptr<StatementCache> statements_ = std::make_shared<StatementCache>();
};

// A deferred transaction that rolls back unless committed.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction(Transaction&& other) noexcept : connection_(other.connection_) { other.connection_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;

  Connection& connection() const { return *connection_; }
  Status commit();
  Status rollback();

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_;
};

}  // namespace tessak::sqlite
