/*
 * Formats relay failures. text puts a prefix chosen by the kind before the message, and
 * relay_status_error picks the kind from an HTTP status.
 */
#include "sync/relay_error.hpp"

#include <fmt/format.h>

namespace tessak {

std::string RelayError::text() const {
  switch (kind) {
    case RelayErrorKind::Offline: return "relay offline: " + message;
    case RelayErrorKind::AuthRequired: return "relay auth required: " + message;
    case RelayErrorKind::Conflict: return "relay conflict: " + message;
    case RelayErrorKind::Error: return "relay error: " + message;
  }
  // Reached only for a kind value outside the four enumerators; the bare message is returned.
  return message;
}

RelayError relay_status_error(std::string_view label, long status) {
  RelayErrorKind kind = RelayErrorKind::Error;
  if (status == 401 || status == 403) kind = RelayErrorKind::AuthRequired;
  else if (status == 409) kind = RelayErrorKind::Conflict;
  else if (status >= 500 && status <= 599) kind = RelayErrorKind::Offline;
  // For example, label "put object" with status 503 gives Offline with "put object: HTTP 503"; a
  // 404 stays Error.
  return {kind, fmt::format("{}: HTTP {}", label, status)};
}

}  // namespace tessak
