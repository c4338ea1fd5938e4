#include "workspace/activate.hpp"

#include "terminal/terminal_sessions.hpp"
#include "workspace/database.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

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
  kill_all_sessions(state);
  lock_vault(state);
  {
    auto db = state.db.lock();
    *db = std::move(connection);
  }
  return info;
}

}  // namespace tessak
