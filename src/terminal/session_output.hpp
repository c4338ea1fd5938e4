#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tessak {

// Where a session's reader thread hands what the session produces. The layer above decides
// what becomes of it (events for the page, with their names and records); the terminal knows
// only sessions, text and exit codes. Every call comes from the session's own reader thread,
// so an implementation is thread-safe and never blocks the caller for long; one that throws
// loses that piece, never the session's end.
class SessionOutput {
 public:
  virtual ~SessionOutput() = default;

  // A piece of the session's output, as valid UTF-8 that never ends inside a character.
  virtual void on_output(const std::string& session_id, std::string text) = 0;

  // The session's process ended and the session is gone. The exit code is there when the
  // process ended on its own.
  virtual void on_exit(const std::string& session_id, std::optional<int> exit_code) = 0;

  // Called before each read: a consumer that lags behind holds the reader here until it
  // catches up, or until `give_up` answers true. Without a slow consumer it returns at once.
  virtual void wait_for_room(const std::function<bool()>& give_up) { (void)give_up; }
};

}  // namespace tessak
