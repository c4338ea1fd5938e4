/*
 * Turns an AppError into its display text and its debug form, and maps operating-system error
 * numbers and std::error_code values to Io errors that carry the system's description.
 */
#include "common/error.hpp"

#include <cstring>

#include <fmt/format.h>

namespace tessak {

std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Db: return "Db";
    case ErrorKind::Crypto: return "Crypto";
    case ErrorKind::Locked: return "Locked";
    case ErrorKind::AlreadyInitialized: return "AlreadyInitialized";
    case ErrorKind::NotFound: return "NotFound";
    case ErrorKind::Terminal: return "Terminal";
    case ErrorKind::Io: return "Io";
    case ErrorKind::Network: return "Network";
    case ErrorKind::Other: return "Other";
  }
  // Reached only for a value outside the enumerators, such as one cast from a stored number.
  return "Other";
}

std::string AppError::text() const {
  switch (kind_) {
    case ErrorKind::Db: return "database error: " + message_;
    case ErrorKind::Crypto: return "crypto error: " + message_;
    case ErrorKind::Locked: return "vault is locked";
    case ErrorKind::AlreadyInitialized: return "vault already initialized";
    case ErrorKind::NotFound: return "not found: " + message_;
    case ErrorKind::Terminal: return "terminal error: " + message_;
    case ErrorKind::Io: return "io error: " + message_;
    case ErrorKind::Network: return "network error: " + message_;
    case ErrorKind::Other: return message_;
  }
  return message_;
}

std::string AppError::debug() const {
  const auto name = std::string(error_kind_name(kind_));
  // These two kinds carry no payload, so their debug form is the bare name.
  if (kind_ == ErrorKind::Locked || kind_ == ErrorKind::AlreadyInitialized) return name;
  return name + "(" + debug_quote(message_) + ")";
}

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  // Read as unsigned so that bytes of 0x80 and above stay out of the control range and pass
  // through unchanged.
  for (const unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string os_error_text(int errno_value) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* description = strerror_r(errno_value, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", description, errno_value);
}

AppError app_error_from_errno(int errno_value) { return AppError::io(os_error_text(errno_value)); }

AppError app_error_from_io(const std::error_code& code) {
  // Only these categories hold errno values, which get the same text as app_error_from_errno; any
  // other category keeps its own message.
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return app_error_from_errno(code.value());
  }
  return AppError::io(code.message());
}

}  // namespace tessak
