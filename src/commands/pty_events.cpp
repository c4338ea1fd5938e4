#include "commands/pty_events.hpp"

namespace tessak {

void PtyEvents::on_output(const std::string& session_id, std::string text) {
  events_->emit("pty://output", json::write(PtyOutputEvent{session_id, std::move(text)}));
}

void PtyEvents::on_exit(const std::string& session_id, std::optional<int> exit_code) {
  events_->emit("pty://exit", json::write(PtyExitEvent{session_id, exit_code}));
}

void PtyEvents::wait_for_room(const std::function<bool()>& give_up) { events_->wait_for_room(give_up); }

}  // namespace tessak
