#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace tessak {

// The order is the kind's number; nothing may be inserted in between.
enum class ErrorKind : std::uint8_t {
  Db,
  Crypto,
  Locked,
  AlreadyInitialized,
  NotFound,
  Terminal,
  Io,
  Network,
  Other,
};

// The error of every fallible operation. Its display text is what a failed command
// answers; its debug form only appears in start-up failure messages.
class AppError {
 public:
  static AppError db(std::string text) { return {ErrorKind::Db, std::move(text)}; }
  static AppError crypto(std::string text) { return {ErrorKind::Crypto, std::move(text)}; }
  static AppError locked() { return {ErrorKind::Locked, {}}; }
  static AppError already_initialized() { return {ErrorKind::AlreadyInitialized, {}}; }
  static AppError not_found(std::string text) { return {ErrorKind::NotFound, std::move(text)}; }
  static AppError terminal(std::string text) { return {ErrorKind::Terminal, std::move(text)}; }
  static AppError io(std::string text) { return {ErrorKind::Io, std::move(text)}; }
  static AppError network(std::string text) { return {ErrorKind::Network, std::move(text)}; }
  static AppError other(std::string text) { return {ErrorKind::Other, std::move(text)}; }

  ErrorKind kind() const { return kind_; }
  // The payload; empty for Locked and AlreadyInitialized.
  const std::string& message() const { return message_; }

  std::string text() const;   // display text, e.g. "database error: ..."
  std::string debug() const;  // e.g. Db("...") or Locked

  bool operator==(const AppError&) const = default;

 private:
  AppError(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  ErrorKind kind_;
  std::string message_;
};

// std::expected with one addition: a result nobody looks at is a compile-time warning, so an
// error cannot be dropped by accident. Where dropping it is the intent, say so with (void).
template <class T>
class [[nodiscard]] Result : public std::expected<T, AppError> {
 public:
  using std::expected<T, AppError>::expected;
  // What the monadic members (and_then, transform...) of std::expected give back.
  Result(std::expected<T, AppError> plain) : std::expected<T, AppError>(std::move(plain)) {}
};
using Status = Result<void>;

inline std::unexpected<AppError> fail(AppError error) { return std::unexpected(std::move(error)); }

std::string_view error_kind_name(ErrorKind kind);

// "No such file or directory (os error 2)".
std::string os_error_text(int errno_value);
AppError app_error_from_errno(int errno_value);
AppError app_error_from_io(const std::error_code& code);

// Quotes text the way debug forms show it: in double quotes, with quotes, backslashes and
// control characters escaped.
std::string debug_quote(std::string_view text);

}  // namespace tessak

// Propagates the error of an expected-returning expression (any error type), or yields its
// value. Never inside the braces of an aggregate after a member that owns something: GCC does
// not destroy the members already made when the return leaves from within the braces, so a
// descriptor stays open or a key is never wiped. Take the value into a variable first.
#define TRY(expr)                                                  \
  ({                                                               \
    auto&& tessak_try_result_ = (expr);                            \
    if (!tessak_try_result_) return std::unexpected(std::move(tessak_try_result_).error()); \
    std::move(tessak_try_result_).value();                         \
  })

#define TRY_STATUS(expr)                                           \
  do {                                                             \
    auto&& tessak_try_status_ = (expr);                            \
    if (!tessak_try_status_) return std::unexpected(std::move(tessak_try_status_).error()); \
  } while (0)
