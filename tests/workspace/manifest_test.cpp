/*
 * Tests reading and writing the workspace manifest with load_manifest and write_manifest. The
 * tests cover every accepted input shape, the exact pretty form written back, the error text and
 * position for each refused input, the defaults and team fixes applied on load, and the rule that
 * rewriting identical bytes leaves the file alone. write_text and read_text go straight to disk,
 * so tests can plant texts the writer would never produce. Each test gets its own isolated home,
 * with the workspace root at ws inside it.
 */
#include "workspace/manifest.hpp"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/isolated_home.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps the planted bytes exactly as given.
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const std::filesystem::path& path) { return read_file_text(path).value(); }

// A file replaced atomically is a new file: its inode changes even when its bytes do not.
ino_t inode_of(const std::filesystem::path& path) {
  struct stat st {};
  // A failed stat is reported but still returns the zeroed inode.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

// Mixes the accepted forms: a member as an object carrying an unknown "extra" key, and a member as
// a positional array of id, display name, email, role, status and added time, whose role is a
// single-key map with a null value. It also has an unknown top-level key.
constexpr std::string_view kFullManifest = R"({
  "format": "tessak.workspace.v1",
  "id": "ws_0123",
  "name": "Ops",
  "storage": {"kind": "local_folder", "createdBy": "Tessak Desktop"},
  "crypto": {"mode": "local_master_password", "secretsEncrypted": true, "currentEpoch": 2,
             "epochs": [{"epoch": 1, "createdAt": "t1", "createdBy": "local-owner", "reason": "workspace_created"}]},
  "team": {"createdBy": "local-owner", "members": [
    {"id": "local-owner", "displayName": "Ana", "email": null, "role": "owner", "status": "active", "addedAt": "t0",
     "deviceId": "dev_0011223344556677", "signingPublicKey": "AAAA", "extra": 1},
    ["mem_1", "Bo", "bo@example.com", {"reader": null}, "active", "t2"]
  ]},
  "unknownKey": {"nested": true}
})";

class Manifest : public ::testing::Test {
 protected:
  IsolatedHome home;
  std::filesystem::path root = home.dir() / "ws";
};

TEST_F(Manifest, ReadsEveryFormAndWritesItBackInKeyOrderWithoutUnknownKeys) {
  write_text(manifest_path(root), kFullManifest);
  auto manifest = load_manifest(root);
  ASSERT_TRUE(manifest) << manifest.error().text();
  ASSERT_TRUE(manifest->has_value());
  const auto& m = **manifest;
  EXPECT_EQ(m.crypto.current_epoch, 2u);
  ASSERT_EQ(m.team.members.size(), 2u);
  EXPECT_EQ(m.team.members[1].role, WorkspaceRole::Reader);
  EXPECT_EQ(m.team.members[1].email, "bo@example.com");
  EXPECT_FALSE(m.team.members[1].device_id);

  // Written back, unknown keys are dropped, the role map becomes a string, absent deviceId and
  // signingPublicKey become null, and keys follow a fixed order.
  ASSERT_TRUE(write_manifest(root, m));
  const std::string written = read_text(manifest_path(root));
  EXPECT_EQ(written, R"({
  "format": "tessak.workspace.v1",
  "id": "ws_0123",
  "name": "Ops",
  "storage": {
    "kind": "local_folder",
    "createdBy": "Tessak Desktop"
  },
  "crypto": {
    "mode": "local_master_password",
    "secretsEncrypted": true,
    "currentEpoch": 2,
    "epochs": [
      {
        "epoch": 1,
        "createdAt": "t1",
        "createdBy": "local-owner",
        "reason": "workspace_created"
      }
    ]
  },
  "team": {
    "createdBy": "local-owner",
    "members": [
      {
        "id": "local-owner",
        "displayName": "Ana",
        "email": null,
        "role": "owner",
        "status": "active",
        "addedAt": "t0",
        "deviceId": "dev_0011223344556677",
        "signingPublicKey": "AAAA"
      },
      {
        "id": "mem_1",
        "displayName": "Bo",
        "email": "bo@example.com",
        "role": "reader",
        "status": "active",
        "addedAt": "t2",
        "deviceId": null,
        "signingPublicKey": null
      }
    ]
  }
})");
}

TEST_F(Manifest, ReadingRulesNameTheFaultAndItsPosition) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Positions are 1-based. For the missing name, the compact text ends with its closing brace at
  // column 108, which is where the absence is noticed. The duplicate is reported at column 26, the
  // closing quote of the second "format" value.
  const Case cases[] = {
      {R"({"format":"f","format":"g","id":"i","name":"n","storage":{"kind":"k","createdBy":"c"},"crypto":{"mode":"m","secretsEncrypted":true}})",
       "duplicate field `format` at line 1 column 26"},
      {R"({"format":"f","id":"i","storage":{"kind":"k","createdBy":"c"},"crypto":{"mode":"m","secretsEncrypted":true}})",
       "missing field `name` at line 1 column 108"},
      {"{\"format\":\"f\",\"id\":\"i\",\"name\":\"n\",\"storage\":{\"kind\":\"k\",\"createdBy\":\"c\"},\n"
       "\"crypto\":{\"mode\":\"m\",\"secretsEncrypted\":true},\n"
       "\"team\":{\"createdBy\":\"a\",\"members\":[{\"id\":\"a\",\"displayName\":\"A\",\"role\":\"Owner\",\"status\":\"active\",\"addedAt\":\"t\"}]}}",
       "unknown variant `Owner`, expected one of `owner`, `admin`, `operator`, `reader`, `auditor` at line 3 column 77"},
      {R"({"format":"f","id":"i","name":"n","storage":{"kind":"k","createdBy":"c"},"crypto":{"mode":"m","secretsEncrypted":true},"team":null})",
       "invalid type: null, expected struct WorkspaceTeam at line 1 column 130"},
      {R"({"format":"f","id":"i","name":"n","storage":{"kind":"k","createdBy":"c"},"crypto":{"mode":"m","secretsEncrypted":true,"epochs":null}})",
       "invalid type: null, expected a sequence at line 1 column 131"},
      {R"({"format":"f","id":"i","name":"n","storage":"x","crypto":{"mode":"m","secretsEncrypted":true}})",
       "invalid type: string \"x\", expected struct WorkspaceManifestStorage at line 1 column 47"},
      {R"({"format":"f","id":"i","name":"n","storage":{"kind":"k","createdBy":"c"},"crypto":{"mode":"m","secretsEncrypted":true,"currentEpoch":4294967296}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 143"},
  };
  for (const auto& c : cases) {
    write_text(manifest_path(root), c.text);
    auto manifest = load_manifest(root);
    ASSERT_FALSE(manifest) << c.text;
    // Every refusal, whatever its cause, has ErrorKind::Other.
    EXPECT_EQ(manifest.error().kind(), ErrorKind::Other);
    EXPECT_EQ(manifest.error().text(), c.error);
  }
  // An empty file is a parse error, not an absent manifest.
  write_text(manifest_path(root), "");
  auto empty = load_manifest(root);
  ASSERT_FALSE(empty);
  EXPECT_TRUE(empty.error().text().starts_with("EOF while parsing")) << empty.error().text();
}

TEST_F(Manifest, RewriteOfTheSameBytesLeavesTheFileAlone) {
  auto manifest = new_manifest("Ops");
  ASSERT_TRUE(write_manifest(root, manifest));
  const auto first = inode_of(manifest_path(root));
  // Identical bytes leave the file untouched, so its inode stays the same.
  ASSERT_TRUE(write_manifest(root, manifest));
  EXPECT_EQ(inode_of(manifest_path(root)), first);

  manifest.name = "Ops 2";
  // Changed content is written as a new file, so the inode changes.
  ASSERT_TRUE(write_manifest(root, manifest));
  EXPECT_NE(inode_of(manifest_path(root)), first);
  EXPECT_EQ(load_manifest(root).value().value().name, "Ops 2");

  // Bytes that differ only in layout are still rewritten into the one written form.
  const std::string compact = json::to_compact(json::write(manifest));
  // The same manifest in compact layout differs from the written form, so it is replaced by the
  // pretty form.
  write_text(manifest_path(root), compact);
  ASSERT_TRUE(write_manifest(root, manifest));
  EXPECT_EQ(read_text(manifest_path(root)), json::to_pretty(json::write(manifest)));
}

TEST_F(Manifest, MissingOptionalsTakeTheirDefaults) {
  // Only the required fields are given: format, id, name, storage and crypto with its mode and
  // secretsEncrypted flag.
  write_text(manifest_path(root),
             R"({"format":"x","id":"i","name":"n","storage":{"kind":"k","createdBy":"c"},"crypto":{"mode":"m","secretsEncrypted":false}})");
  auto manifest = load_manifest(root).value().value();
  EXPECT_FALSE(manifest.crypto.current_epoch);
  EXPECT_TRUE(manifest.crypto.epochs.empty());
  // A missing team becomes a one-member team: the default owner, with createdBy set to
  // local-owner.
  ASSERT_EQ(manifest.team.members.size(), 1u);
  EXPECT_EQ(manifest.team.created_by, "local-owner");
  EXPECT_EQ(manifest.team.members[0].display_name, "tester");
  EXPECT_EQ(manifest.team.members[0].role, WorkspaceRole::Owner);
  // A folder with no manifest loads as an empty optional rather than an error.
  EXPECT_FALSE(load_manifest(home.dir() / "elsewhere").value().has_value());
}

TEST_F(Manifest, TeamNormalisation) {
  const auto base = std::string(
      R"({"format":"x","id":"i","name":"n","storage":{"kind":"k","createdBy":"c"},"crypto":{"mode":"m","secretsEncrypted":true},"team":)");
  // An empty roster gets the default owner, and createdBy is reset to local-owner even though
  // another id was given.
  write_text(manifest_path(root), base + R"({"createdBy":"mem_9","members":[]}})");
  auto empty_roster = load_manifest(root).value().value();
  ASSERT_EQ(empty_roster.team.members.size(), 1u);
  EXPECT_EQ(empty_roster.team.created_by, "local-owner");

  write_text(manifest_path(root),
             base + R"({"createdBy":"   ","members":[{"id":"mem_a","displayName":"A","role":"admin","status":"active","addedAt":"t"}]}})");
  // A blank createdBy takes the first member's id. An id naming no member, as in the next case, is
  // kept as given.
  EXPECT_EQ(load_manifest(root).value().value().team.created_by, "mem_a");

  write_text(manifest_path(root),
             base + R"({"createdBy":"ghost","members":[{"id":"mem_a","displayName":"A","role":"admin","status":"active","addedAt":"t"}]}})");
  EXPECT_EQ(load_manifest(root).value().value().team.created_by, "ghost");
}

TEST_F(Manifest, DefaultOwnerIsNamedAfterTheUser) {
  EXPECT_EQ(default_owner_member().display_name, "tester");
  // USERNAME is used even when empty. The fixed fallback applies only once both variables are
  // unset.
  home.env().unset("USER").set("USERNAME", "");
  EXPECT_EQ(default_owner_member().display_name, "");
  home.env().unset("USERNAME");
  EXPECT_EQ(default_owner_member().display_name, "Local admin");
  const auto manifest = new_manifest("Ops");
  // The id is "ws_" followed by 32 more characters.
  EXPECT_EQ(manifest.id.size(), 35u);
  EXPECT_TRUE(manifest.id.starts_with("ws_"));
  EXPECT_EQ(manifest.storage.kind, "local_folder");
}

}  // namespace
}  // namespace tessak
