/*
 * Tests sealing the workspace keys under a local password with workspace_protect_keys and opening
 * them again with workspace_unlock_keys, including the errors given when the stored protection
 * file is damaged. SetUp opens the default workspace, and each test then works through
 * workspace(), so every call sees the files as the previous call left them. edit_file rewrites the
 * saved protection file between unlocks, which is how the checks on stored parameters and formats
 * are reached.
 */
#include "workspace/key_protection.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/json/parse.hpp"
#include "support/isolated_home.hpp"
#include "workspace/active_workspace.hpp"
#include "workspace/members.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;

class KeyProtection : public ::testing::Test {
 protected:
  // Opening the default workspace first gives every test a workspace whose first protection
  // reports epoch 1, which the expectations below rely on.
  void SetUp() override { ASSERT_TRUE(current_workspace(std::nullopt)); }

  // The active workspace as the dispatcher hands it to a command's body: the kept opening,
  // opened again only when its files changed since.
  WorkspaceContext workspace() { return active.current().value()->context; }

  // Flattens the result into one string: the epoch in decimal on success, the error text
  // otherwise, so a single EXPECT_EQ covers both outcomes.
  std::string unlock(std::string_view password) {
    auto epoch = workspace_unlock_keys(workspace(), password);
    return epoch ? std::to_string(*epoch) : epoch.error().text();
  }
  // Parses into ordered JSON so key order survives the edit, then truncates and rewrites the file
  // pretty-printed. It reads with value(), so the protection file must already exist; call it only
  // after a successful protect.
  void edit_file(const std::function<void(json::Json&)>& change) {
    const auto path = key_protection_path(home.app_data());
    auto file = json::to_ordered_json(json::parse(read_file_text(path).value()).value());
    change(file);
    std::ofstream(path, std::ios::trunc) << json::to_pretty(file);
  }

  IsolatedHome home;
  KeptWorkspace active;
};

TEST_F(KeyProtection, RoundTripsWithThePasswordExactlyAsGiven) {
  // Before anything is protected, unlocking fails with a not-found error rather than a crypto
  // error.
  EXPECT_EQ(unlock("anything"), "not found: local key protection");
  // The surrounding spaces are kept as part of the password: this exact text unlocks, while the
  // trimmed form below fails to decrypt.
  ASSERT_EQ(workspace_protect_keys(workspace(), "  abcdefgh  ").value(), 1u);
  const auto text = read_file_text(key_protection_path(home.app_data())).value();
  EXPECT_TRUE(text.starts_with("{\n  \"format\": \"tessak.key-protection.v1\",\n  \"salt\": \"")) << text;
  // The stored cost parameters are fixed at 65536 KiB of memory, 3 iterations and parallelism 1.
  EXPECT_NE(text.find("\"memKib\": 65536,\n  \"iterations\": 3,\n  \"parallelism\": 1,"), std::string::npos) << text;
  EXPECT_EQ(unlock("  abcdefgh  "), "1");
  EXPECT_EQ(unlock("abcdefgh"), "crypto error: decryption failed (wrong key or tampered data)");
}

TEST_F(KeyProtection, ShortPasswordsAreRefusedByTheirTrimmedBytes) {
  // Length is judged after trimming: seven letters fail, and eight spaces trim to nothing. " abc
  // defg " trims to "abc defg", whose inner space makes 8 bytes, so it passes.
  for (const char* password : {"abcdefg", "        ", " abc defg "}) {
    auto protected_epoch = workspace_protect_keys(workspace(), password);
    if (std::string_view(password) == " abc defg ") {
      EXPECT_TRUE(protected_epoch) << password;
      continue;
    }
    ASSERT_FALSE(protected_epoch) << password;
    EXPECT_EQ(protected_epoch.error().text(), "protection password must be at least 8 characters");
  }
  // Eight bytes of multi-byte UTF-8 are accepted, so the minimum counts bytes, not characters.
  EXPECT_TRUE(workspace_protect_keys(workspace(), "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"));
}

TEST_F(KeyProtection, StoredParametersAndFormatsAreChecked) {
  ASSERT_TRUE(workspace_protect_keys(workspace(), "password1"));
  // An unknown extra key is ignored. Each edit builds on the file the previous one left, so later
  // edits must restore the fields that earlier ones broke.
  edit_file([](json::Json& f) { f["extra"] = true; });
  EXPECT_EQ(unlock("password1"), "1");
  edit_file([](json::Json& f) { f["memKib"] = 4; });
  // A memory cost of 4 passes the code's own bounds and is refused by the hashing library;
  // 4000000000 is refused earlier by the bounds check.
  EXPECT_EQ(unlock("password1"), "crypto error: Memory cost is too small");
  edit_file([](json::Json& f) { f["memKib"] = 4000000000u; });
  EXPECT_TRUE(unlock("password1").starts_with("crypto error: password key parameters out of bounds"));
  edit_file([](json::Json& f) {
    f["memKib"] = 65536;
    f["format"] = "tessak.key-protection.v2";
  });
  EXPECT_EQ(unlock("password1"), "unsupported key-protection format");
  edit_file([](json::Json& f) {
    f["format"] = "tessak.key-protection.v1";
    f["wrapped"]["format"] = "x";
  });
  EXPECT_EQ(unlock("password1"), "crypto error: unsupported wrapped-key format");
  edit_file([](json::Json& f) { f.erase("wrapped"); });
  EXPECT_TRUE(unlock("password1").starts_with("missing field `wrapped` at line ")) << unlock("password1");
}

// Removing a member rotates the manifest to a new epoch, yet the protection file still unlocks at
// the epoch it was written at. Protecting again stores the current epoch, 2.
TEST_F(KeyProtection, TheFileKeepsItsEpochAfterARotation) {
  ASSERT_TRUE(workspace_protect_keys(workspace(), "password1"));
  const auto id = workspace_add_member(workspace(), "Bo", std::nullopt, WorkspaceRole::Reader).value().back().id;
  ASSERT_TRUE(workspace_remove_member(workspace(), id));
  EXPECT_EQ(unlock("password1"), "1");
  EXPECT_EQ(workspace_protect_keys(workspace(), "password1").value(), 2u);
}

}  // namespace
}  // namespace tessak
