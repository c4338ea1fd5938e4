#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tessak {

// How a relay request failed; the sync run turns the kind into its final state.
enum class RelayErrorKind : std::uint8_t { Offline, AuthRequired, Conflict, Error };

struct RelayError {
  RelayErrorKind kind;
  std::string message;

  // "relay offline: put object: HTTP 503", "relay auth required: …", "relay conflict: …",
  // "relay error: …".
  std::string text() const;
};

template <class T>
using RelayResult = std::expected<T, RelayError>;

// 401/403 a refused token, 409 a conflict, 5xx an unavailable relay, anything else an error;
// the message is "{label}: HTTP {status}".
RelayError relay_status_error(std::string_view label, long status);

}  // namespace tessak
