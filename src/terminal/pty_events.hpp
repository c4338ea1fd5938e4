#pragma once

#include <string>

#include "common/json/record.hpp"

namespace tessak {

// "pty://output": a piece of a session's output, as valid UTF-8.
struct PtyOutputEvent {
  std::string session_id;
  std::string data;
};

// "pty://exit": the session's process ended and the session is gone.
struct PtyExitEvent {
  std::string session_id;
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
      "PtyExitEvent", json::required("sessionId", &PtyExitEvent::session_id));
};

}  // namespace tessak
