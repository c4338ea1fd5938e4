#include <mutex>

#include "application/app_state.hpp"
#include "terminal/pty_session.hpp"
#include "terminal/terminal_sessions.hpp"

namespace tessak {

Status write_to_session(PtySessionTable& sessions, const std::string& session_id, std::string_view bytes) {
  std::lock_guard lock(sessions.mutex);
  const auto found = sessions.sessions.find(session_id);
  if (found == sessions.sessions.end()) return fail(AppError::not_found("session " + session_id));
  return found->second->process->write(bytes);
}

Status resize_session(const std::string& session_id, std::uint16_t cols, std::uint16_t rows,
                      PtySessionTable& sessions) {
  std::lock_guard lock(sessions.mutex);
  const auto found = sessions.sessions.find(session_id);
  if (found == sessions.sessions.end()) return {};
  return found->second->process->resize(pty::WindowSize{rows, cols});
}

void close_session(PtySessionTable& sessions, const std::string& session_id) {
  std::shared_ptr<PtySession> closed;
  {
    std::lock_guard lock(sessions.mutex);
    const auto found = sessions.sessions.find(session_id);
    if (found == sessions.sessions.end()) return;
    closed = std::move(found->second);
    sessions.sessions.erase(found);
  }
  closed->process->terminate();
}

void kill_all_sessions(AppState& state) {
  std::unordered_map<std::string, std::shared_ptr<PtySession>> closed;
  {
    std::lock_guard lock(state.pty_sessions->mutex);
    closed.swap(state.pty_sessions->sessions);
  }
  for (const auto& [id, session] : closed) session->process->terminate();
}

}  // namespace tessak
