/*
 * Acts on live sessions by id: writing input, resizing, closing one, or ending every one. Each
 * takes the table's mutex only to find or remove entries.
 */
#include <mutex>

#include "terminal/pty_session.hpp"
#include "terminal/terminal_sessions.hpp"

namespace tessak {

std::shared_ptr<PtySessionTable> make_session_table() { return std::make_shared<PtySessionTable>(); }

// An unknown id is a not_found error; the write runs under the mutex, so the entry stays in the
// table until it returns.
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
  // A session already gone is no error; there is nothing to resize.
  if (found == sessions.sessions.end()) return {};
  return found->second->process->resize(pty::WindowSize{rows, cols});
}

void close_session(PtySessionTable& sessions, const std::string& session_id) {
  std::shared_ptr<PtySession> closed;
  {
    std::lock_guard lock(sessions.mutex);
    // An opening still on its way for this id starts nothing once it gets there.
    sessions.held.erase(session_id);
    if (const auto found = sessions.sessions.find(session_id); found != sessions.sessions.end()) {
      closed = std::move(found->second);
      sessions.sessions.erase(found);
    }
  }
  // Terminated only after the lock is released, since the session's reader thread takes the same
  // mutex.
  if (closed) closed->process->terminate();
}

void kill_all_sessions(PtySessionTable& sessions) {
  std::unordered_map<std::string, std::shared_ptr<PtySession>> closed;
  {
    std::lock_guard lock(sessions.mutex);
    closed.swap(sessions.sessions);
    sessions.held.clear();
    // Counted so that an opening that held its id before this call can tell that every session was
    // ended meanwhile.
    sessions.endings_of_all.fetch_add(1);
  }
  for (const auto& [id, session] : closed) session->process->terminate();
}

}  // namespace tessak
