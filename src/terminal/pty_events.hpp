#pragma once

#include <optional>
#include <string>

#include "common/json/record.hpp"

namespace tessak {

// "pty://output": a piece of a session's output, as valid UTF-8.
struct PtyOutputEvent {
  std::string session_id;
  std::string data;
};

// "pty://exit": the session's process ended and the session is gone. The exit code is told
// when the process ended on its own, so that the page can say why a connection did not last.
struct PtyExitEvent {
  std::string session_id;
  std::optional<int> exit_code;
};

template <>
struct json::Describe<PtyOutputEvent> {
  static constexpr auto record = json::describe_record<PtyOutputEvent>(
      "PtyOutputEvent", json::required("sessionId", &PtyOutputEvent::session_id),
      json::required("data", &PtyOutputEvent::data));
};

template <>
struct json::Describe<PtyExitEvent> {
  static constexpr auto record = json::describe_record<PtyExitEvent>(
      "PtyExitEvent", json::required("sessionId", &PtyExitEvent::session_id),
      json::optional("exitCode", &PtyExitEvent::exit_code));
};

}  // namespace tessak
