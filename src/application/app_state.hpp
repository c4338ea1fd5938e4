#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "application/ai_request_registry.hpp"
#include "common/guarded.hpp"
#include "common/secret_bytes.hpp"
#include "common/sqlite/connection.hpp"

namespace tessak {

struct PtySession;

// The live terminal sessions, shared with every session's reader thread.
struct PtySessionTable {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<PtySession>> sessions;
};

// The unlocked vault key; absent while the vault is locked. SecretBytes zeroes the 32 bytes
// whenever the key is replaced or cleared.
using VaultKey = std::optional<SecretBytes>;

// The one state object shared by every command for the whole run. Lock order: `db` may be
// held while taking `vault_key`, never the other way round; `pty_sessions` and
// `ai_request_cancels` are never held while another of these locks is taken.
struct AppState {
  explicit AppState(sqlite::Connection connection);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  std::shared_ptr<PtySessionTable> pty_sessions = std::make_shared<PtySessionTable>();
  std::shared_ptr<std::atomic<std::uint64_t>> pty_session_counter =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  Guarded<sqlite::Connection> db;
  SharedGuarded<VaultKey> vault_key;
  Guarded<AiRequestRegistry> ai_request_cancels;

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
