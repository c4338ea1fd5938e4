#include "workspace/activate.hpp"

#include "terminal/pty_session.hpp"
#include "workspace/database.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

// The terminal sessions of the old workspace end. The map is emptied under its own lock; the
// sessions are dropped after it is released, and their reader threads find no entry to remove.
// The terminal layer's kill_all_sessions(AppState&) takes over this step once it exists: it
// also kills each session's child process.
void end_terminal_sessions(AppState& state) {
  std::unordered_map<std::string, std::shared_ptr<PtySession>> sessions;
  {
    std::lock_guard lock(state.pty_sessions->mutex);
    sessions.swap(state.pty_sessions->sessions);
  }
  sessions.clear();
}

// The vault of the new workspace starts locked; the old key's bytes are zeroed as they go.
void lock_vault(AppState& state) {
  auto key = state.vault_key.write();
  if (*key) key->reset();
}

}  // namespace

Result<WorkspaceInfo> activate_workspace(WorkspaceInfo info, AppState& state) {
  auto connection = TRY(open_database(info.database_path));
  TRY_STATUS(register_workspace(info));
  // One lock after the other, never two at a time.
  end_terminal_sessions(state);
  lock_vault(state);
  {
    auto db = state.db.lock();
    *db = std::move(connection);
  }
  return info;
}

}  // namespace tessak
