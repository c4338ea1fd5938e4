#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/event_sink.hpp"
#include "common/json/record.hpp"
#include "terminal/session_output.hpp"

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

// A session's output as the page's events, emitted from the session's reader thread; the
// reader waits for room as the sink asks (the page's flow window).
class PtyEvents final : public SessionOutput {
 public:
  explicit PtyEvents(std::shared_ptr<EventSink> events) : events_(std::move(events)) {}

  void on_output(const std::string& session_id, std::string text) override;
  void on_exit(const std::string& session_id, std::optional<int> exit_code) override;
  void wait_for_room(const std::function<bool()>& give_up) override;

 private:
  std::shared_ptr<EventSink> events_;
};

inline std::shared_ptr<SessionOutput> pty_events(std::shared_ptr<EventSink> events) {
  return std::make_shared<PtyEvents>(std::move(events));
}

}  // namespace tessak
