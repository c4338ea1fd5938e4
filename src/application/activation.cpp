#include "application/activation.hpp"

#include "infrastructure/secrets_vault.hpp"
#include "terminal/terminal_sessions.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

Result<WorkspaceInfo> activate_workspace(WorkspaceInfo info, AppState& state) {
  // Opened in the folder the description was made from, never by its name again.
  auto connection = TRY(open_database(TRY(database_location(TRY(held_folder(info)), info.storage_kind))));
  TRY_STATUS(register_workspace(info));
  // Each step takes and releases its own lock; none is held while the next is taken.
  kill_all_sessions(*state.pty_sessions);
  clear_vault_key(state.vault_key);
  {
    auto db = state.db.lock();
    *db = std::move(connection);
  }
  // Kept from here on; when it cannot be opened again, the next command that needs it says why.
  (void)state.active_workspace.refresh();
  return info;
}

}  // namespace tessak
