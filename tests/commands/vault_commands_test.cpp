/*
 * Drives the vault and secret commands through the fixture's `call` and `error_of` helpers,
 * comparing each raw JSON answer or error text with what the page expects. The first test walks
 * the vault in order: absent, initialized once, a secret saved and listed, locked, unlocked, and
 * the secret deleted. Each step relies on the state the steps before it left. The second test
 * checks argument decoding errors and the role refusal for the three secret commands.
 */
#include <gtest/gtest.h>

#include "commands/inventory_command_fixture.hpp"

namespace tessak {
namespace {

using VaultCommands = testing::CommandsOverWorkspaceDatabase;

// One complete secret, used by both saves; the array expected from `list_secrets` must repeat its
// inner object field for field and in the same order.
constexpr const char* kSecret =
    R"({"secret":{"id":"s1","name":"Token","category":"api_key","value":"v1","tags":["a"],)"
    R"("createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-01-02T00:00:00+00:00"}})";

TEST_F(VaultCommands, VaultAndSecretsAnswerAsThePageExpects) {
  EXPECT_EQ(call("vault_exists").raw, "false");
  // Before `init_vault`, unlocking reports a missing vault as an error rather than answering
  // false.
  EXPECT_EQ(error_of("unlock_vault", R"({"master":"pw"})"), "not found: vault");
  EXPECT_EQ(error_of("init_vault", "{}"),
            "invalid args `master` for command `init_vault`: command init_vault missing required key master");
  EXPECT_EQ(error_of("init_vault", R"({"master":null})"),
            "invalid args `master` for command `init_vault`: invalid type: null, expected a string");
  EXPECT_EQ(call("init_vault", R"({"master":"pw"})").raw, "null");
  // A second init with the same master is refused, so the vault and its master stay as first set.
  EXPECT_EQ(error_of("init_vault", R"({"master":"pw"})"), "vault already initialized");
  EXPECT_EQ(call("vault_exists").raw, "true");

  EXPECT_EQ(call("list_secrets").raw, "[]");
  EXPECT_EQ(call("save_secret", kSecret).raw, "null");
  EXPECT_EQ(call("list_secrets").raw,
            R"([{"id":"s1","name":"Token","category":"api_key","value":"v1","tags":["a"],)"
            R"("createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-01-02T00:00:00+00:00"}])");

  EXPECT_EQ(call("lock_vault").raw, "null");
  // Locking an already locked vault still answers null.
  EXPECT_EQ(call("lock_vault").raw, "null");
  EXPECT_EQ(error_of("list_secrets"), "vault is locked");
  EXPECT_EQ(error_of("save_secret", kSecret), "vault is locked");
  // A wrong master answers false rather than an error, and the master comparison is
  // case-sensitive.
  EXPECT_EQ(call("unlock_vault", R"({"master":"PW"})").raw, "false");
  EXPECT_EQ(call("unlock_vault", R"({"master":"pw"})").raw, "true");
  EXPECT_EQ(call("delete_secret", R"({"id":"s1"})").raw, "null");
  EXPECT_EQ(call("list_secrets").raw, "[]");
}

TEST_F(VaultCommands, SecretArgumentsAndGate) {
  EXPECT_EQ(error_of("save_secret", R"({"secret":{"id":"s1","name":"n","category":"c","tags":[]}})"),
            "invalid args `secret` for command `save_secret`: missing field `createdAt`");
  EXPECT_EQ(error_of("save_secret", R"({"secret":{"id":"s1","id":"s2"}})"),
            "invalid args `secret` for command `save_secret`: duplicate field `id`");
  // Both malformed `secret` arguments were rejected without the role gate being counted, so
  // argument errors come first.
  EXPECT_EQ(gates_run_, 0);

  // This test never initialized a vault, which is why `vault_exists` still answers false after the
  // refusals.
  reader_ = true;
  EXPECT_EQ(error_of("list_secrets"), "workspace role Reader cannot use secrets");
  EXPECT_EQ(error_of("save_secret", kSecret), "workspace role Reader cannot use secrets");
  EXPECT_EQ(error_of("delete_secret", R"({"id":"s1"})"), "workspace role Reader cannot use secrets");
  // The vault itself is not gated.
  EXPECT_EQ(call("vault_exists").raw, "false");
}

}  // namespace
}  // namespace tessak
