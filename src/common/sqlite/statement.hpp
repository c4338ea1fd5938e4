#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/secret_bytes.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tessak::sqlite {

class StatementCache;
struct CachedStatementSlot;

// Bytes bound or read as a BLOB (text binds as TEXT).
using Blob = std::span<const std::uint8_t>;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// One prepared statement. Parameters are numbered from 1 (?1, ?2, ...); columns from 0.
// One taken from its connection's cache goes back there, reset and unbound, when released.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<StatementCache> cache, CachedStatementSlot* slot)
      : db_(db), stmt_(stmt), cache_(std::move(cache)), slot_(slot) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept
      : db_(other.db_), stmt_(other.stmt_), cache_(std::move(other.cache_)), slot_(other.slot_) {
    other.stmt_ = nullptr;
  }
  Statement& operator=(Statement&& other) noexcept;

  int parameter_count() const;

  Status bind_null(int index);
  Status bind_int64(int index, std::int64_t value);
  Status bind_double(int index, double value);
  Status bind_text(int index, std::string_view text);
  Status bind_blob(int index, Blob bytes);

  template <class T>
  Status bind(int index, const T& value) {
    if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
      return bind_null(index);
    } else if constexpr (is_optional<T>::value) {
      return value ? bind(index, *value) : bind_null(index);
    } else if constexpr (std::is_same_v<T, bool>) {
      return bind_int64(index, value ? 1 : 0);
    } else if constexpr (std::is_integral_v<T>) {
      return bind_int64(index, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
      return bind_double(index, value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return bind_text(index, std::string_view(value));
    } else if constexpr (std::is_same_v<T, SecretBytes>) {
      return bind_blob(index, value.view());
    } else {
      return bind_blob(index, Blob(value));
    }
  }

  // Binds every parameter in order; the count must match the statement's.
  template <class... P>
  Status bind_all(const P&... params) {
    TRY_STATUS(check_parameter_count(static_cast<int>(sizeof...(P))));
    int index = 0;
    Status status;
    ((status ? (status = bind(++index, params), 0) : 0), ...);
    return status;
  }

  // Runs one step: true when a row is available, false when the statement is done.
  Result<bool> step();
  Status reset();

  int column_count() const;
  std::string column_name(int index) const;
  Result<int> column_index(std::string_view name) const;
  // "Null", "Integer", "Real", "Text" or "Blob".
  std::string_view column_type_name(int index) const;
  bool column_is_null(int index) const;

  template <class T>
  Result<T> get(int index) const {
    TRY_STATUS(check_column_index(index));
    if constexpr (is_optional<T>::value) {
      if (column_is_null(index)) return T{};
      return T(TRY(get<typename T::value_type>(index)));
    } else if constexpr (std::is_same_v<T, bool>) {
      return TRY(get_int64(index)) != 0;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      return get_int64(index);
    } else if constexpr (std::is_integral_v<T>) {
      const std::int64_t value = TRY(get_int64(index));
      if (!std::in_range<T>(value)) return fail(integer_out_of_range(value, index));
      return static_cast<T>(value);
    } else if constexpr (std::is_same_v<T, double>) {
      return get_double(index);
    } else if constexpr (std::is_same_v<T, std::string>) {
      return get_text(index);
    } else if constexpr (std::is_same_v<T, SecretBytes>) {
      return SecretBytes(TRY(get_blob_view(index)));
    } else {
      static_assert(std::is_same_v<T, std::vector<std::uint8_t>>, "unsupported column type");
      const Blob bytes = TRY(get_blob_view(index));
      return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
  }

  // A text column's valid UTF-8 bytes as SQLite holds them, read the way get<std::string> reads
  // them (the same errors) without a copy: valid until the next step, reset or column read.
  Result<std::string_view> get_text_view(int index) const;

  // The same by column name (compared as SQLite compares names: ASCII case ignored); fails with
  // "Invalid column name: {}" when the result has no such column.
  template <class T>
  Result<T> get(std::string_view column) const {
    return get<T>(TRY(column_index(column)));
  }

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  Status check_parameter_count(int given) const;
  Status check_column_index(int index) const;
  Status check_bind(int code) const;
  static AppError integer_out_of_range(std::int64_t value, int index);
  Result<std::int64_t> get_int64(int index) const;
  Result<double> get_double(int index) const;
  Result<std::string> get_text(int index) const;
  // Valid until the next step, reset or column read.
  Result<Blob> get_blob_view(int index) const;
  AppError wrong_type(int index) const;

  void release();

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  std::shared_ptr<StatementCache> cache_;  // none for a statement that is not cached
  CachedStatementSlot* slot_ = nullptr;
};

}  // namespace tessak::sqlite
