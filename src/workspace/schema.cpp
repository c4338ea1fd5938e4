/*
 * Holds the SQL script that creates the workspace database. Every table and index is created only
 * when missing, and the seed groups are inserted with OR IGNORE, so running the script on an
 * existing database changes nothing already there. The one exception follows from OR IGNORE keying
 * on id: a seed group that was deleted is inserted again at the next run, while a renamed one
 * keeps its new name.
 */
#include "workspace/schema.hpp"

namespace tessak {

const std::string_view kSchemaScript = R"sql(-- Tessak SQLite schema (v1)
-- All secret material is stored encrypted with AES-256-GCM; plaintext never touches disk.
PRAGMA foreign_keys = ON;

CREATE TABLE IF NOT EXISTS vault_meta (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  kdf_salt BLOB NOT NULL,
  kdf_mem_kib INTEGER NOT NULL,
  kdf_iterations INTEGER NOT NULL,
  kdf_parallelism INTEGER NOT NULL,
  verifier_nonce BLOB NOT NULL,
  verifier_ct BLOB NOT NULL,
  created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS server_groups (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  environment TEXT NOT NULL
);

INSERT OR IGNORE INTO server_groups (id, name, environment) VALUES
  ('g-prod', 'Production', 'production'),
  ('g-stage', 'Staging', 'staging'),
  ('g-dev', 'Development', 'development');

CREATE TABLE IF NOT EXISTS servers (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  environment TEXT NOT NULL,
  host TEXT NOT NULL,
  port INTEGER NOT NULL DEFAULT 22,
  username TEXT NOT NULL,
  auth_type TEXT NOT NULL, -- 'password' or 'ssh_key'
  key_path TEXT,
  credential_sid TEXT REFERENCES secrets(id) ON DELETE SET NULL,
  description TEXT,
  notes TEXT,
  tags TEXT NOT NULL DEFAULT '[]',
  links TEXT NOT NULL DEFAULT '[]',
  linked_sids TEXT NOT NULL DEFAULT '[]',
  group_id TEXT REFERENCES server_groups(id) ON DELETE SET NULL,
  last_used_at TEXT,
  created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS clusters (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  context TEXT NOT NULL,
  namespace TEXT NOT NULL DEFAULT 'default',
  kubeconfig_path TEXT NOT NULL,
  distribution TEXT NOT NULL, -- kubernetes, eks, aks, gke, k3s or rke2
  auto_discovered INTEGER NOT NULL DEFAULT 0,
  notes TEXT,
  tags TEXT NOT NULL DEFAULT '[]',
  links TEXT NOT NULL DEFAULT '[]',
  last_used_at TEXT,
  created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS secrets (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  category TEXT NOT NULL,
  nonce BLOB NOT NULL,
  ciphertext BLOB NOT NULL,
  notes TEXT,
  tags TEXT NOT NULL DEFAULT '[]',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS activity (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL, -- local, ssh or kubernetes
  target TEXT NOT NULL,
  ref_id TEXT,
  at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS recent_sessions (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  ref_id TEXT,
  closed_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS app_settings (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  json TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_servers_env ON servers(environment);
CREATE INDEX IF NOT EXISTS idx_servers_group ON servers(group_id);
CREATE INDEX IF NOT EXISTS idx_secrets_cat ON secrets(category);
CREATE INDEX IF NOT EXISTS idx_activity_at ON activity(at DESC);
CREATE INDEX IF NOT EXISTS idx_recent_closed ON recent_sessions(closed_at DESC);
)sql";

}  // namespace tessak
