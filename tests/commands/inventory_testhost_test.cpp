// tessak-label: threaded

// The vault, secret, inventory, activity, recent-session and settings commands through the
// test host, as the page calls them, with the workspace's real database and role gate.
#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/member_role.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
using tessak::testing::TesthostProcess;

// Each test gets a fresh temporary folder and an environment pointing into it, so every host a
// test starts sees the same data; env_ must stay declared after dir_, since it is built from it.
class InventoryTesthost : public ::testing::Test {
 protected:
  TempDir dir_;
  std::vector<std::string> env_ = tessak::testing::isolated_environment(dir_);

  // The local member's role, written into the manifest of the application-data workspace.
  void set_role(const std::string& role) { tessak::testing::set_member_role(tessak::testing::app_data_manifest(dir_), role); }
};

// The first host creates the vault and stores a secret and then exits; the second host, started
// with the same env_, shows that both persist and that a new process starts with the vault locked.
TEST_F(InventoryTesthost, VaultAndSecretsSurviveARestartLocked) {
  const std::string secret =
      R"({"secret":{"id":"s1","name":"Token","category":"api_key","value":"v","notes":"n","tags":[],)"
      R"("createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-01-01T00:00:00+00:00"}})";
  {
    TesthostProcess host(env_);
    // Before any init_vault there is no vault: unlocking reports it missing, while listing already
    // reports the lock.
    EXPECT_EQ(host.call("vault_exists").value, false);
    EXPECT_EQ(host.call("unlock_vault", R"({"master":"pw"})").error(), "not found: vault");
    EXPECT_EQ(host.call("list_secrets").error(), "vault is locked");
    EXPECT_TRUE(host.call("init_vault", R"({"master":"pw"})").ok);
    // A second init is refused, so an existing vault is never replaced by a new master.
    EXPECT_EQ(host.call("init_vault", R"({"master":"pw"})").error(), "vault already initialized");
    EXPECT_TRUE(host.call("save_secret", secret).ok);
    EXPECT_EQ(host.finish(), 0);
  }
  TesthostProcess host(env_);
  EXPECT_EQ(host.call("list_secrets").error(), "vault is locked");
  // A wrong master answers ok with false rather than an error, and leaves the vault locked.
  EXPECT_EQ(host.call("unlock_vault", R"({"master":"wrong"})").value, false);
  EXPECT_EQ(host.call("unlock_vault", R"({"master":"pw"})").value, true);
  const auto listed = host.call("list_secrets");
  ASSERT_TRUE(listed.ok) << listed.raw;
  EXPECT_EQ(listed.value.dump(),
            R"([{"id":"s1","name":"Token","category":"api_key","value":"v","notes":"n","tags":[],)"
            R"("createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-01-01T00:00:00+00:00"}])");
  // Locking answers null, and from then on writes are refused just as reads were before unlocking.
  EXPECT_EQ(host.call("lock_vault").value, nullptr);
  EXPECT_EQ(host.call("save_secret", secret).error(), "vault is locked");
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(InventoryTesthost, InventoryRecentSessionsAndSettings) {
  TesthostProcess host(env_);
  const std::string server =
      R"({"server":{"id":"s1","name":"web","environment":"production","host":"h","port":22,"username":"u",)"
      R"("authType":"password","credentialSecretId":"nope","tags":[],"links":[],"linkedSecretIds":[],"createdAt":"t"}})";
  // credentialSecretId "nope" names no stored secret, so the database's foreign key refuses the
  // row and nothing is kept, as the empty list below shows.
  EXPECT_EQ(host.call("save_server", server).error(), "database error: FOREIGN KEY constraint failed");
  // A partial object fails argument parsing first, naming the argument and the first missing
  // field, before any database work.
  EXPECT_EQ(host.call("save_server", R"({"server":{"id":"s1"}})").error(),
            "invalid args `server` for command `save_server`: missing field `name`");
  EXPECT_EQ(host.call("list_servers").value.dump(), "[]");
  // The cluster is given as a positional array; its one false comes back under the key
  // autoDiscovered.
  EXPECT_TRUE(host.call("save_cluster", R"({"cluster":["c","n","x","ns","/k","k3s",false,null,[],[],null,"t"]})").ok);
  EXPECT_EQ(host.call("list_clusters").value[0]["autoDiscovered"], false);
  EXPECT_EQ(host.call("list_activity").value.dump(), "[]");

  EXPECT_TRUE(host.call("save_recent_sessions", R"({"sessions":[{"id":"r","kind":"local","title":"t","closedAt":"1"}]})").ok);
  EXPECT_EQ(host.call("list_recent_sessions").value.dump(), R"([{"id":"r","kind":"local","title":"t","closedAt":"1"}])");
  // With no settings ever saved, get_settings answers null rather than an empty object.
  EXPECT_EQ(host.call("get_settings").value, nullptr);
  EXPECT_TRUE(host.call("save_settings", R"({"settings":{"b":{"d":1,"c":2},"a":[]}})").ok);
  // Keys sent as b{d,c},a come back as a,b{c,d}: sorted at every level.
  EXPECT_EQ(host.call("get_settings").value.dump(), R"({"a":[],"b":{"c":2,"d":1}})");
  EXPECT_EQ(host.finish(), 0);
}

// The gate reuses the role it learned only while the workspace files are unchanged: a role
// that a collaborator's copy of the folder changes is in force at the next call.
TEST_F(InventoryTesthost, ARoleChangedOnDiskWhileRunningGatesTheNextCall) {
  TesthostProcess host(env_);
  const std::string save = R"({"server":{"id":"s1","name":"web","environment":"production","host":"10.0.0.1",)"
                           R"("port":22,"username":"root","authType":"ssh_key","tags":[],"links":[],)"
                           R"("linkedSecretIds":[],"createdAt":"2026-12-14T00:00:00+00:00"}})";
  // Saving the same id twice under the default role succeeds both times, so the later refusal
  // comes from the role and not from a duplicate id.
  ASSERT_TRUE(host.call("save_server", save).ok);
  ASSERT_TRUE(host.call("save_server", save).ok);
  // The manifest is rewritten while this host keeps running; the very next call must see the new
  // role.
  set_role("reader");
  EXPECT_EQ(host.call("save_server", save).error(), "workspace role Reader cannot edit inventory");
  EXPECT_EQ(host.call("list_secrets").error(), "workspace role Reader cannot use secrets");
  // Returning to admin lifts the gate again without restarting the host.
  set_role("admin");
  EXPECT_TRUE(host.call("save_server", save).ok);
  set_role("auditor");
  EXPECT_EQ(host.call("save_server", save).error(), "workspace role Auditor cannot edit inventory");
  // An auditor may read activity though not edit inventory, unlike a reader.
  EXPECT_TRUE(host.call("list_activity").ok);
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(InventoryTesthost, RoleGates) {
  {
    // Started once so that the application-data workspace exists before set_role edits its
    // manifest.
    TesthostProcess host(env_);
    ASSERT_TRUE(host.call("workspace_info").ok);
    EXPECT_EQ(host.finish(), 0);
  }
  set_role("reader");
  {
    TesthostProcess host(env_);
    EXPECT_EQ(host.call("list_secrets").error(), "workspace role Reader cannot use secrets");
    EXPECT_EQ(host.call("delete_secret", R"({"id":"x"})").error(), "workspace role Reader cannot use secrets");
    EXPECT_EQ(host.call("delete_cluster", R"({"id":"x"})").error(), "workspace role Reader cannot edit inventory");
    EXPECT_EQ(host.call("list_activity").error(), "workspace role Reader cannot read audit activity");
    // Not gated: the vault itself, the lists of the inventory, recent sessions and settings.
    EXPECT_TRUE(host.call("init_vault", R"({"master":""})").ok);
    EXPECT_TRUE(host.call("list_servers").ok);
    EXPECT_TRUE(host.call("list_recent_sessions").ok);
    // Settings take any JSON value, here a bare number, not only an object.
    EXPECT_TRUE(host.call("save_settings", R"({"settings":1})").ok);
    EXPECT_EQ(host.finish(), 0);
  }
  set_role("auditor");
  {
    TesthostProcess host(env_);
    // The auditor's gate is the reverse of the reader's for activity, yet secrets stay closed to
    // both.
    EXPECT_TRUE(host.call("list_activity").ok);
    EXPECT_EQ(host.call("list_secrets").error(), "workspace role Auditor cannot use secrets");
    EXPECT_EQ(host.finish(), 0);
  }
}

}  // namespace
}  // namespace tessak
