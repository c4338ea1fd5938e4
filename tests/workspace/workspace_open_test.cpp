// tessak-label: threaded

#include "workspace/workspace_open.hpp"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/isolated_home.hpp"
#include "workspace/key_grant.hpp"
#include "workspace/registry.hpp"

namespace tessak {
namespace {

using tessak::testing::IsolatedHome;

// The exact .gitignore that folder creation is expected to write; its 379-byte length is checked
// separately.
constexpr std::string_view kGitignore =
    "# Tessak local caches\n.tessak/cache/\n.tessak/tmp/\n\n"
    "# Volatile SQLite sidecars (the WAL/SHM files are machine-local, never share them)\n"
    "*.sqlite-wal\n*.sqlite-shm\n*.db-wal\n*.db-shm\n\n"
    "# Local-only device state (per-machine identity, must not be committed)\n"
    ".tessak/devices/local-*\n.tessak/notebook/local-device-id\n.tessak/locks/\n\n"
    "# Optional exports and backups\nexports/\n*.tessakbackup\n";

// Each test gets its own isolated home, so registry and app data start fresh.
class WorkspaceOpen : public ::testing::Test {
 protected:
  IsolatedHome home;
};

TEST_F(WorkspaceOpen, AFolderWithoutAManifestBecomesAPreparedWorkspace) {
  // None of the parents exist, so opening must create the whole chain.
  const auto root = home.dir() / "new" / "deeper" / "ops";
  auto info = open_workspace_at(root.string());
  ASSERT_TRUE(info) << info.error().text();
  EXPECT_TRUE(std::filesystem::is_directory(root));
  EXPECT_EQ(info->name, "Workspace");
  EXPECT_EQ(info->storage_kind, "local_folder");
  EXPECT_EQ(info->status_label, "Stored in your folder");
  // A folder workspace keeps its database under data/ and its notes under notes/ inside the root.
  EXPECT_EQ(info->database_path, root / "data" / "tessak.sqlite");
  EXPECT_EQ(info->notes_path, root / "notes");
  EXPECT_EQ(info->current_key_epoch, 1u);
  EXPECT_EQ(info->current_user_member_id, "local-owner");
  EXPECT_EQ(info->current_user_display_name, "tester");
  EXPECT_TRUE(info->can_manage_members);
  EXPECT_TRUE(std::filesystem::is_directory(root / ".tessak"));

  const auto manifest = load_manifest(root).value().value();
  EXPECT_EQ(manifest.team.members[0].device_id, info->device_id);
  // The device fingerprint has a fixed length of 19 characters.
  EXPECT_EQ(info->device_fingerprint.size(), 19u);
  // The local owner's workspace key is stored with the folder, so a later open can load it.
  EXPECT_TRUE(load_workspace_key(workspace_folder_named(root).value(), "local-owner"));

  // Reopening keeps the id and the device, adds no key epoch and keeps the owner's signing key
  // unchanged.
  auto again = open_workspace_at(root.string());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, info->id);
  EXPECT_EQ(again->device_id, info->device_id);
  const auto reopened = load_manifest(root).value().value();
  EXPECT_EQ(reopened.crypto.epochs.size(), 1u);
  EXPECT_EQ(reopened.team.members[0].signing_public_key, manifest.team.members[0].signing_public_key);
  // Nothing was registered.
  EXPECT_EQ(load_registry().value().workspaces.size(), 1u);
}

// Each gated command opens the active workspace again; an unchanged manifest stays the same file.
TEST_F(WorkspaceOpen, OpeningAgainLeavesAnUnchangedManifestAlone) {
  const auto root = home.dir() / "ops";
  ASSERT_TRUE(open_workspace_at(root.string()));
  // Replacing the file would give it a new inode, so an equal inode shows the manifest was not
  // rewritten.
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(manifest_path(root).c_str(), &st), 0);
    return st.st_ino;
  };
  const auto before = inode();
  const auto text = read_file_text(manifest_path(root)).value();
  ASSERT_TRUE(open_workspace_at(root.string()));
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(read_file_text(manifest_path(root)).value(), text);
}

TEST_F(WorkspaceOpen, CreateTrimsTheNameAndWritesTheGitignore) {
  // A name that is blank after trimming falls back to "Workspace".
  auto blank = create_folder_workspace("   ", (home.dir() / "blank").string());
  ASSERT_TRUE(blank) << blank.error().text();
  EXPECT_EQ(blank->name, "Workspace");
  auto ops = create_folder_workspace("  Ops  ", (home.dir() / "ops").string());
  ASSERT_TRUE(ops);
  EXPECT_EQ(ops->name, "Ops");
  const auto gitignore = read_file_text(home.dir() / "ops" / ".gitignore").value();
  EXPECT_EQ(gitignore, kGitignore);
  // The size check guards against a change in the text constant itself going unnoticed.
  EXPECT_EQ(gitignore.size(), 379u);
  for (const char* folder : {"data", "notes", ".tessak"}) EXPECT_TRUE(std::filesystem::is_directory(home.dir() / "ops" / folder));
}

TEST_F(WorkspaceOpen, CreatingOverAManifestFailsAndKeepsWhatItMade) {
  const auto root = home.dir() / "taken";
  std::filesystem::create_directories(root);
  std::ofstream(root / ".gitignore") << "mine\n";
  // Opening writes a manifest first, and it leaves the user's own .gitignore as it was.
  ASSERT_TRUE(open_workspace_at(root.string()));
  // Creation then refuses; neither the .gitignore nor the folders that opening made are removed.
  auto created = create_folder_workspace("X", root.string());
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().text(), "workspace manifest already exists in this folder");
  EXPECT_EQ(read_file_text(root / ".gitignore").value(), "mine\n");
  for (const char* folder : {"data", "notes", ".tessak"}) EXPECT_TRUE(std::filesystem::is_directory(root / folder));
}

TEST_F(WorkspaceOpen, CanonicalRoots) {
  std::filesystem::create_directories(home.dir() / "a" / "b");
  // The symlink must resolve to its target so that one folder always gets a single root path.
  std::filesystem::create_symlink(home.dir() / "a" / "b", home.dir() / "link");
  const auto real = std::filesystem::canonical(home.dir() / "a" / "b");
  EXPECT_EQ(open_workspace_root((home.dir() / "link").string()).value().path(), real);
  // A missing last component is appended to the canonical form of its existing parent.
  EXPECT_EQ(open_workspace_root((home.dir() / "link" / "new").string()).value().path(), real / "new");
  const auto trailing = open_workspace_root((home.dir() / "x" / "y" / "").string());
  ASSERT_TRUE(trailing);
  // canonical needs x to exist once the call returns, so opening a trailing-slash path creates its
  // parents; the empty last part is dropped.
  EXPECT_EQ(trailing->path(), std::filesystem::canonical(home.dir() / "x") / "y");
  // A ".." after a part that does not exist cannot be resolved and is rejected.
  EXPECT_EQ(open_workspace_root((home.dir() / "missing" / "..").string()).error().text(), "invalid workspace path");
}

TEST_F(WorkspaceOpen, CurrentWorkspaceDescribesTheActiveEntryAndMovesItLast) {
  const auto folder = create_folder_workspace("Ops", (home.dir() / "ops").string()).value();
  auto registry = load_registry().value();
  // The folder entry is placed at the front while the active id names no entry.
  registry.workspaces.insert(registry.workspaces.begin(), {folder.id, folder.name, folder.root_path.string()});
  registry.active_workspace_id = "nobody";
  ASSERT_TRUE(save_registry(registry));

  auto info = current_workspace(std::nullopt);
  ASSERT_TRUE(info) << info.error().text();
  EXPECT_EQ(info->id, folder.id);
  const auto after = load_registry().value();
  EXPECT_EQ(after.active_workspace_id, folder.id);
  ASSERT_EQ(after.workspaces.size(), 2u);
  // The test expects the front entry to be described, recorded as active and moved to the end,
  // leaving two entries.
  EXPECT_EQ(after.workspaces.back().id, folder.id);
}

TEST_F(WorkspaceOpen, NotesFolderAndAbsentLocalMember) {
  // A notes path that is only spaces means the default Tessak Notes folder in the home directory.
  auto plain = current_workspace(std::string("   "));
  ASSERT_TRUE(plain) << plain.error().text();
  EXPECT_EQ(plain->notes_path, home.dir() / "home" / "Tessak Notes");
  // A leading "~" expands to the home directory.
  auto custom = current_workspace(std::string("~/My Notes"));
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->notes_path, home.dir() / "home" / "My Notes");

  // The default workspace keeps its manifest in the app data folder.
  auto manifest = load_manifest(home.app_data()).value().value();
  // No member is the creator, and none is bound to this installation's device.
  manifest.team.created_by = "mem_gone";
  manifest.team.members[0].role = WorkspaceRole::Reader;
  manifest.team.members[0].device_id.reset();
  ASSERT_TRUE(write_manifest(home.app_data(), manifest));
  auto info = current_workspace(std::nullopt).value();
  // With no member bound to this device and no member matching the creator id, the user is treated
  // as an Owner who can manage members.
  EXPECT_EQ(info.current_user_role, WorkspaceRole::Owner);
  EXPECT_TRUE(info.can_manage_members);
  // The member id falls back to the creator id and the display name to "Local admin";
  // syncManagedBy is written as null.
  EXPECT_EQ(info.current_user_member_id, "mem_gone");
  EXPECT_EQ(info.current_user_display_name, "Local admin");
  EXPECT_EQ(json::write(info)["syncManagedBy"], nullptr);
}

TEST_F(WorkspaceOpen, InfoJsonHasItsKeysInOrder) {
  const auto info = current_workspace(std::nullopt).value();
  std::vector<std::string> keys;
  const auto json = json::write(info);
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  // The keys of the info JSON are written in this fixed order.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "storageKind", "statusLabel", "rootPath", "manifestPath",
                                            "databasePath", "notesPath", "secretsEncrypted", "syncManagedBy",
                                            "currentUserRole", "currentUserMemberId", "currentUserDisplayName",
                                            "canManageMembers", "currentKeyEpoch", "deviceId", "deviceFingerprint"}));
}

}  // namespace
}  // namespace tessak
