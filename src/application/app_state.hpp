#pragma once

#include <memory>

#include "application/ai_request_registry.hpp"
#include "common/guarded.hpp"
#include "common/keyed_locks.hpp"
#include "common/secret_bytes.hpp"
#include "common/sqlite/connection.hpp"
#include "infrastructure/secrets_vault.hpp"
#include "runbooks/runbooks.hpp"
#include "terminal/terminal_sessions.hpp"
#include "workspace/workspace.hpp"

namespace tessak {

// The one state object shared by every command for the whole run. Lock order: `db` may be
// held while taking `vault_key`, never the other way round; `pty_sessions` and
// `ai_request_cancels` are never held while another of these locks is taken; `runbooks` locks
// only inside its own calls, and so do `active_workspace` and `sync_runs`.
struct AppState {
  explicit AppState(sqlite::Connection connection);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  std::shared_ptr<PtySessionTable> pty_sessions = make_session_table();
  Guarded<sqlite::Connection> db;
  SharedGuarded<VaultKey> vault_key;
  Guarded<AiRequestRegistry> ai_request_cancels;
  RunbookCache runbooks;
  // The active workspace as last opened, made when a workspace is made current.
  KeptWorkspace active_workspace;
  // One notebook sync run per workspace id at a time; never held with another lock here.
  KeyedLocks sync_runs;

  // The permitted nesting in one step: the database, then the vault key for reading.
  struct DbWithVaultKey {
    Guarded<sqlite::Connection>::Access db;
    SharedGuarded<VaultKey>::ReadAccess vault_key;
  };
  DbWithVaultKey lock_db_then_vault_key() {
    auto db_access = db.lock();
    auto key_access = vault_key.read();
    return {std::move(db_access), std::move(key_access)};
  }
};

}  // namespace tessak
