// tessak-label: threaded

#include "workspace/backup.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "common/crypto/aes_gcm.hpp"
#include "common/crypto/password_key.hpp"
#include "common/encoding/base64.hpp"
#include "common/files.hpp"
#include "common/json/parse.hpp"
#include "support/isolated_home.hpp"
#include "support/testhost_process.hpp"
#include "workspace/database.hpp"
#include "workspace/workspace_open.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;
using tessak::testing::TesthostProcess;

// The save_secret argument used by the tests that run the testhost. Its value "sesame" must come
// back from list_secrets after a restore or a copy.
const std::string kSecret =
    R"({"secret":{"id":"s1","name":"Token","category":"api_key","value":"sesame","notes":null,"tags":[],)"
    R"("createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-01-01T00:00:00+00:00"}})";

// Puts HOME, XDG_DATA_HOME and TMPDIR under the isolated home and picks the file key store, so the
// testhost writes only inside the test's folders. Because TMPDIR is inside, the round trip can
// check that an export leaves no temporary files.
std::vector<std::string> host_env(const IsolatedHome& home) {
  return {"HOME=" + (home.dir() / "home").string(), "XDG_DATA_HOME=" + (home.dir() / "data").string(),
          "TMPDIR=" + (home.dir() / "tmp").string(), "TESSAK_KEYSTORE=file"};
}

// Writes a backup envelope around a payload of the given files, as an export would.
void write_backup(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& files,
                  std::string_view password = "long password") {
  // The payload lists each file as a relative path with base64 content. It is built by hand here,
  // so the tests can put in paths that a real export would never produce.
  json::Json payload = json::Json::object();
  payload["format"] = "tessak.workspace.backup.payload.v1";
  payload["createdAt"] = "t";
  payload["workspaceName"] = "Crafted";
  payload["files"] = json::Json::array();
  for (const auto& [name, content] : files) {
    payload["files"].push_back({{"path", name}, {"data", encode_base64(std::vector<std::uint8_t>(content.begin(), content.end()))}});
  }
  // Each call draws a new salt and stores it base64-encoded in the envelope. An import needs that
  // salt to derive the same key from the password.
  const auto salt = random_salt();
  const auto key = derive_password_key(std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()),
                                       salt, kPasswordKeyParams)
                       .value();
  const auto text = json::to_compact(payload);
  // Only the compact payload text is sealed. The nonce and the ciphertext go into the envelope as
  // separate base64 fields.
  const auto sealed =
      aes_gcm_seal(key, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())).value();
  json::Json envelope = {{"format", "tessak.workspace.backup.v1"},
                         {"kdf", {{"salt", encode_base64(salt)}, {"memKib", 65536}, {"iterations", 3}, {"parallelism", 1}}},
                         {"nonce", encode_base64(sealed.nonce)},
                         {"ciphertext", encode_base64(sealed.ciphertext)}};
  // Truncates any existing file, so a second call on the same path replaces the earlier backup.
  std::ofstream(path) << json::to_pretty(envelope);
}

// Backups at any depth are skipped, and so are the live database and its journals, the cache, tmp
// and locks folders under .tessak, exports and local-device files. Shared device files and the
// notebook's local-device-id are kept. "tessak.dbx" is kept too, which shows the name match is not
// a bare prefix.
TEST(Backup, ExcludesLiveDatabasesCachesExportsAndLocalDeviceSecrets) {
  struct Case {
    const char* relative;
    bool excluded;
  };
  const Case cases[] = {
      {"old.tessakbackup", true},        {"notes/x.tessakbackup", true},   {"data/tessak.sqlite", true},
      {"deep/tessak.db-wal", true},      {".tessak/cache/x", true},        {".tessak/tmp/y", true},
      {".tessak/locks/z", true},         {"exports/a.md", true},           {".tessak/devices/local-dev_1.json", true},
      {".tessak/devices/dev_1.json", false}, {".tessak/notebook/local-device-id", false},
      {"tessak.workspace.json", false},  {"notes/tessak.dbx", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backup_excludes(std::filesystem::path("/w") / c.relative, c.relative), c.excluded) << c.relative;
  }
}

TEST(Backup, RestorePathsStayInsideTheFolder) {
  const std::filesystem::path root = "/restore";
  EXPECT_EQ(restore_target_path(root, "//notes/a.md").value(), root / "notes/a.md");
  EXPECT_EQ(restore_target_path(root, " \\\\notes\\b.md ").value(), root / "notes/b.md");
  EXPECT_EQ(restore_target_path(root, "tessak.db").value(), root / "data/tessak.sqlite");
  for (const char* bad : {"../x", "a/../b", "a/./b", "a//b", " / \\ ", "a\\..\\b"}) {
    auto target = restore_target_path(root, bad);
    ASSERT_FALSE(target) << bad;
    EXPECT_TRUE(target.error().text().starts_with("invalid backup path")) << target.error().text();
  }
}

TEST(Backup, ARoundTripFromTheApplicationDataWorkspaceKeepsTheVaultAndSecrets) {
  IsolatedHome home;
  const auto backup = home.dir() / "out" / "ws.tessakbackup";
  {
    TesthostProcess host(host_env(home));
    // A vault with one saved secret gives the restore something encrypted that must survive.
    ASSERT_TRUE(host.call("init_vault", R"({"master":"pw"})").ok);
    ASSERT_TRUE(host.call("save_secret", kSecret).ok);
    std::filesystem::create_directories(home.app_data() / ".tessak" / "cache");
    std::ofstream(home.app_data() / ".tessak" / "cache" / "junk") << "x";
    std::ofstream(home.app_data() / "notes.md") << "# kept";
    // "  short  " is nine characters long, yet it is refused. This shows the spaces are trimmed
    // before the length check, which leaves five.
    EXPECT_EQ(host.call("workspace_export_backup", R"({"destPath":")" + backup.string() + R"(","password":"  short  "})").error(),
              "backup password must be at least 8 characters");
    const auto exported = host.call("workspace_export_backup",
                                    R"({"destPath":")" + backup.string() + R"(","password":"long password"})");
    ASSERT_TRUE(exported.ok) << exported.raw;
    EXPECT_EQ(exported.value, nullptr);
    // An existing backup file is refused rather than overwritten.
    EXPECT_EQ(host.call("workspace_export_backup", R"({"destPath":")" + backup.string() + R"(","password":"long password"})").error(),
              "backup file already exists");
    EXPECT_TRUE(std::filesystem::is_empty(home.dir() / "tmp"));

    const auto restored_root = (home.dir() / "restored").string();
    // The password differs by the case of one letter, so GCM authentication fails. The restore
    // folder stays empty, which shows decryption comes before any file is written.
    EXPECT_EQ(host.call("workspace_import_backup", R"({"backupPath":")" + backup.string() + R"(","rootPath":")" +
                                                       restored_root + R"(","password":"long passworD"})")
                  .error(),
              "crypto error: decryption failed (wrong key or tampered data)");
    EXPECT_TRUE(std::filesystem::is_empty(restored_root));
    const auto imported = host.call("workspace_import_backup", R"({"backupPath":")" + backup.string() +
                                                                   R"(","rootPath":")" + restored_root +
                                                                   R"(","password":"long password"})");
    ASSERT_TRUE(imported.ok) << imported.raw;
    // An import makes a new ws_-prefixed folder workspace at key epoch 1. The excluded cache and
    // the application-data database name are not carried over.
    EXPECT_NE(imported.value["id"], "local-default");
    EXPECT_TRUE(imported.value["id"].get<std::string>().starts_with("ws_"));
    EXPECT_EQ(imported.value["storageKind"], "local_folder");
    EXPECT_EQ(imported.value["currentKeyEpoch"], 1);
    EXPECT_EQ(read_file_text(home.dir() / "restored" / "notes.md").value(), "# kept");
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "restored" / ".tessak" / "cache"));
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "restored" / "tessak.db"));
    // The restored workspace is current and its vault opens with the old master password.
    EXPECT_EQ(host.call("unlock_vault", R"({"master":"pw"})").value, true);
    const auto secrets = host.call("list_secrets");
    ASSERT_TRUE(secrets.ok) << secrets.raw;
    EXPECT_EQ(secrets.value[0]["value"], "sesame");
    EXPECT_EQ(host.finish(), 0);
  }
  // The manifest is read after the host has exited. The first value() unwraps the result and the
  // second unwraps the optional. The restore keeps a single creation epoch and binds the first
  // member to a device.
  const auto manifest = load_manifest(home.dir() / "restored").value().value();
  EXPECT_EQ(manifest.crypto.epochs.size(), 1u);
  EXPECT_EQ(manifest.crypto.epochs[0].reason, "workspace_created");
  EXPECT_TRUE(manifest.team.members[0].device_id.has_value());
}

TEST(Backup, ImportRefusesBusyFoldersAndCraftedPathsBeforeWritingAnything) {
  IsolatedHome home;
  TesthostProcess host(host_env(home));
  const auto crafted = home.dir() / "crafted.tessakbackup";
  // One entry climbs out of the restore folder. The whole import must be refused before the
  // harmless entry is written.
  write_backup(crafted, {{"notes/ok.md", "fine"}, {"notes/../../escape.md", "bad"}});
  const auto import_into = [&](const std::filesystem::path& root) {
    return host.call("workspace_import_backup", R"({"backupPath":")" + crafted.string() + R"(","rootPath":")" +
                                                    root.string() + R"(","password":"long password"})");
  };
  EXPECT_EQ(import_into(home.dir() / "target").error(), "invalid backup path notes/../../escape.md");
  EXPECT_TRUE(std::filesystem::is_empty(home.dir() / "target"));
  EXPECT_FALSE(std::filesystem::exists(home.dir() / "escape.md"));

  std::filesystem::create_directories(home.dir() / "busy");
  std::ofstream(home.dir() / "busy" / ".hidden") << "x";
  // A single hidden file is enough to make a folder busy.
  EXPECT_EQ(import_into(home.dir() / "busy").error(), "restore folder must be empty and must not already contain a workspace");

  // The paths here are acceptable, but the manifest "{}" has no format field. The import reports
  // the manifest's parse error.
  write_backup(crafted, {{"/notes/a.md", "a"}, {"tessak.workspace.json", "{}"}});
  EXPECT_EQ(import_into(home.dir() / "broken").error(), "missing field `format` at line 1 column 2");
  EXPECT_EQ(host.finish(), 0);
}

TEST(Backup, CopyStartsWithTheDatabaseAndNotesAndNeverFollowsLinks) {
  IsolatedHome home;
  TesthostProcess host(host_env(home));
  const auto ops = (home.dir() / "ops").string();
  ASSERT_TRUE(host.call("workspace_create", R"({"name":"Ops","rootPath":")" + ops + R"("})").ok);
  ASSERT_TRUE(host.call("init_vault", R"({"master":"pw"})").ok);
  ASSERT_TRUE(host.call("save_secret", kSecret).ok);
  std::ofstream(home.dir() / "ops" / "notes" / "a.md") << "# A";
  std::ofstream(home.dir() / "outside.md") << "secret";
  // A link inside notes leads to a file outside the workspace. The copy must not carry the link
  // over or read through it.
  std::filesystem::create_symlink(home.dir() / "outside.md", home.dir() / "ops" / "notes" / "link.md");

  const auto copy = host.call("workspace_copy_current", R"({"name":"Copy","rootPath":")" + (home.dir() / "copy").string() + R"("})");
  ASSERT_TRUE(copy.ok) << copy.raw;
  EXPECT_EQ(copy.value["name"], "Copy");
  EXPECT_EQ(read_file_text(home.dir() / "copy" / "notes" / "a.md").value(), "# A");
  // symlink_status is used so that a dangling link at that name would also count as present.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(home.dir() / "copy" / "notes" / "link.md")));
  // The copy becomes current, and its vault opens with the original master password.
  EXPECT_EQ(host.call("unlock_vault", R"({"master":"pw"})").value, true);
  EXPECT_EQ(host.call("list_secrets").value[0]["value"], "sesame");

  // After the switch, copy/notes is the current notes vault, so a new root inside it is refused.
  const auto inside = host.call("workspace_copy_current", R"({"name":"In","rootPath":")" +
                                                              (home.dir() / "copy" / "notes" / "inner").string() + R"("})");
  EXPECT_EQ(inside.error(), "workspace notes folder cannot be inside the current notes vault");
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace tessak
