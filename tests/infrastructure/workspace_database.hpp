/*
 * Sets up the test workspace database. kWorkspaceSchema creates the tables, and open_test_database
 * opens a connection to a file and applies that schema. WorkspaceDatabaseTest gives each test a
 * fresh file in a temporary folder with two connections to it: one inside the AppState under test,
 * and one for looking at and changing rows from outside. Both connections share the file in WAL
 * mode with a busy timeout, so one can read while the other writes.
 */
#pragma once

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "application/app_state.hpp"
#include "common/sqlite/connection.hpp"
#include "support/temp_dir.hpp"

namespace tessak::testing {

// The workspace tables as the schema script creates them, for tests of their rows.
inline constexpr std::string_view kWorkspaceSchema = R"(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS vault_meta (
  id INTEGER PRIMARY KEY CHECK (id = 1), kdf_salt BLOB NOT NULL, kdf_mem_kib INTEGER NOT NULL,
  kdf_iterations INTEGER NOT NULL, kdf_parallelism INTEGER NOT NULL, verifier_nonce BLOB NOT NULL,
  verifier_ct BLOB NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS server_groups (id TEXT PRIMARY KEY, name TEXT NOT NULL, environment TEXT NOT NULL);
INSERT OR IGNORE INTO server_groups (id, name, environment) VALUES
  ('g-prod', 'Production', 'production'), ('g-stage', 'Staging', 'staging'), ('g-dev', 'Development', 'development');
CREATE TABLE IF NOT EXISTS servers (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, environment TEXT NOT NULL, host TEXT NOT NULL,
  port INTEGER NOT NULL DEFAULT 22, username TEXT NOT NULL, auth_type TEXT NOT NULL, key_path TEXT,
  credential_sid TEXT REFERENCES secrets(id) ON DELETE SET NULL, description TEXT, notes TEXT,
  tags TEXT NOT NULL DEFAULT '[]', links TEXT NOT NULL DEFAULT '[]', linked_sids TEXT NOT NULL DEFAULT '[]',
  group_id TEXT REFERENCES server_groups(id) ON DELETE SET NULL, last_used_at TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS clusters (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, context TEXT NOT NULL, namespace TEXT NOT NULL DEFAULT 'default',
  kubeconfig_path TEXT NOT NULL, distribution TEXT NOT NULL, auto_discovered INTEGER NOT NULL DEFAULT 0,
  notes TEXT, tags TEXT NOT NULL DEFAULT '[]', links TEXT NOT NULL DEFAULT '[]', last_used_at TEXT,
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS secrets (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, category TEXT NOT NULL, nonce BLOB NOT NULL, ciphertext BLOB NOT NULL,
  notes TEXT, tags TEXT NOT NULL DEFAULT '[]', created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS activity (id TEXT PRIMARY KEY, kind TEXT NOT NULL, target TEXT NOT NULL, ref_id TEXT,
  at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS recent_sessions (id TEXT PRIMARY KEY, kind TEXT NOT NULL, title TEXT NOT NULL,
  ref_id TEXT, closed_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS app_settings (id INTEGER PRIMARY KEY CHECK (id = 1), json TEXT NOT NULL);
)";

// Every schema statement uses IF NOT EXISTS or INSERT OR IGNORE. Opening the same file a second
// time, as the fixture does, therefore leaves the tables and the three seeded groups as they are.
inline sqlite::Connection open_test_database(const std::filesystem::path& path) {
  auto connection = sqlite::Connection::open(path);
  EXPECT_TRUE(connection) << connection.error().text();
  // Two connections to one file take the lock in turn; the timeout makes a connection wait up to 5
  // seconds for the other instead of failing at once with busy.
  EXPECT_TRUE(connection->set_busy_timeout(std::chrono::milliseconds(5000)));
  // WAL lets one connection read while the other writes. foreign_keys is a per-connection SQLite
  // setting, so each connection sets it.
  EXPECT_TRUE(connection->execute_batch("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"));
  EXPECT_TRUE(connection->execute_batch(kWorkspaceSchema));
  return std::move(*connection);
}

// An AppState over a fresh workspace database file in a temporary folder, and a second
// connection to the same file for looking at and tampering with rows from outside.
class WorkspaceDatabaseTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: the folder, the path inside it, the AppState's
  // connection, then the outside one. They are destroyed in reverse, so both connections close
  // before the folder is removed.
  TempDir dir_;
  std::filesystem::path db_path_ = dir_ / "tessak.db";
  AppState state_{open_test_database(db_path_)};
  sqlite::Connection outside_ = open_test_database(db_path_);

  // Runs SQL through the outside connection. A failing ASSERT returns from run only, and the
  // database's error text is recorded on the test.
  void run(std::string_view sql) {
    const auto status = outside_.execute_batch(sql);
    ASSERT_TRUE(status) << status.error().text();
  }
};

}  // namespace tessak::testing
