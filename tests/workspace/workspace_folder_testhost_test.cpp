// tessak-label: threaded

// Workspace folders shaped by someone else, through the test host as the page drives it: links
// planted inside the folder, a workspace nested in another, paths cut short by NUL, and the
// leftovers of interrupted writes.
#include <chrono>
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "support/temp_dir.hpp"
#include "support/testhost_process.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
using tessak::testing::quoted;
using tessak::testing::TesthostProcess;
namespace fs = std::filesystem;

// Every entry under `folder` (links not followed) with its content, for a before/after check.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  // The default iterator options do not descend through directory links, so a planted link is
  // recorded as its target text rather than walked. An unreadable regular file throws through
  // value().
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const auto relative = it->path().lexically_relative(folder).string();
    if (it->is_symlink()) {
      out[relative] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      out[relative] = read_file_text(it->path()).value();
    } else {
      out[relative] = "/";
    }
  }
  return out;
}

// Each test starts its own test host over env_, which points the host at folders inside dir_.
class WorkspaceFolderTesthost : public ::testing::Test {
 protected:
  fs::path home() const { return dir_ / "home"; }

  // Creates a workspace and answers its id.
  std::string create(TesthostProcess& host, const std::string& name, const fs::path& root) {
    // On failure this records a non-fatal test failure and returns an empty id, so the test goes
    // on and later calls with that id fail instead.
    const auto created = host.call("workspace_create", R"({"name":")" + name + R"(","rootPath":)" + quoted(root) + "}");
    EXPECT_TRUE(created.ok) << created.raw;
    return created.ok ? created.value["id"].get<std::string>() : std::string();
  }

  void add_member_to_manifest(const fs::path& root, const std::string& id) {
    const auto path = root / "tessak.workspace.json";
    // ordered_json keeps the manifest's key order, so the rewritten file differs from the original
    // only by the added member and the dump formatting.
    auto manifest = nlohmann::ordered_json::parse(read_file_text(path).value());
    manifest["team"]["members"].push_back({{"id", id},
                                           {"displayName", "Planted"},
                                           {"email", nullptr},
                                           {"role", "operator"},
                                           {"status", "active"},
                                           {"addedAt", "2026-01-01T00:00:00+00:00"},
                                           {"deviceId", nullptr},
                                           {"signingPublicKey", nullptr}});
    // Written directly, outside the app's own write path, just as a collaborator editing the
    // shared folder would.
    std::ofstream(path, std::ios::trunc) << manifest.dump(2);
  }

  TempDir dir_;
  std::vector<std::string> env_ = tessak::testing::isolated_environment(dir_);
};

TEST_F(WorkspaceFolderTesthost, LinksInsideTheTessakFolderAreNeverFollowed) {
  TesthostProcess host(env_);
  const fs::path root = home() / "shared-ws";
  create(host, "Shared", root);
  fs::create_directories(home() / "Documents");
  std::ofstream(home() / "Documents" / "taxes.txt") << "keep me";
  fs::create_directories(home() / "elsewhere");

  // A collaborator replaces the grants folder with a link to the home folder and adds a
  // member whose id names a folder there; another link takes the approvals' place.
  fs::remove_all(root / ".tessak" / "team" / "grants");
  // The link target is relative to .tessak/team, so root/.tessak/team/../../.. resolves to the
  // parent of root, home(). A grant for member "Documents" would then land in home()/Documents.
  fs::create_directory_symlink("../../..", root / ".tessak" / "team" / "grants");
  // device-approvals now leads to home()/elsewhere, which starts empty so that any write through
  // the link would show up there.
  fs::create_directory_symlink(home() / "elsewhere", root / ".tessak" / "team" / "device-approvals");
  add_member_to_manifest(root, "Documents");
  // The manifest as the collaborator left it: an opening that changes nothing writes nothing.
  ASSERT_TRUE(host.call("workspace_members").ok);
  const auto manifest_before = read_file_text(root / "tessak.workspace.json").value();
  const auto home_before = snapshot(home());

  // Removing this member would touch grants/Documents through the link. The refusal names the link
  // path itself, not what it resolves to.
  const auto removed = host.call("workspace_remove_member", R"({"memberId":"Documents"})");
  EXPECT_EQ(removed.error(),
            "io error: refusing to follow the symbolic link " + (root / ".tessak/team/grants").string());

  const auto info = host.call("workspace_info", R"({"notesVaultPath":null})");
  ASSERT_TRUE(info.ok) << info.raw;
  // Reads this device's identity file so the approval request carries keys that match a real
  // device; the refusal then comes from the link alone.
  const auto identity =
      nlohmann::json::parse(read_file_text(root / ".tessak/devices" / (info.value["deviceId"].get<std::string>() + ".json")).value());
  const nlohmann::json request = {{"memberId", "Documents"},
                                  {"deviceId", identity["deviceId"]},
                                  {"deviceName", "laptop"},
                                  {"signingPublicKey", identity["signingPublicKey"]},
                                  {"encryptionPublicKey", identity["encryptionPublicKey"]},
                                  {"requestedRole", "reader"},
                                  {"inviteSource", "mail"}};
  // Both writing a request and listing requests go through device-approvals, and each is refused
  // at the link.
  EXPECT_EQ(host.call("workspace_request_device_approval", nlohmann::json{{"request", request}}.dump()).error(),
            "io error: refusing to follow the symbolic link " + (root / ".tessak/team/device-approvals").string());
  EXPECT_EQ(host.call("workspace_device_approvals").error(),
            "io error: refusing to follow the symbolic link " + (root / ".tessak/team/device-approvals").string());

  // Nothing outside the workspace changed, and the failed removal left the manifest alone.
  EXPECT_EQ(snapshot(home()), home_before);
  // Checked on its own besides the snapshot, so the file whose name the planted member borrowed
  // still holds its content.
  EXPECT_EQ(read_file_text(home() / "Documents" / "taxes.txt").value(), "keep me");
  // The approvals link led here, so an empty folder shows nothing was written through it.
  EXPECT_TRUE(fs::is_empty(home() / "elsewhere"));
  // The refused removal did not rewrite the manifest, not even in the app's own formatting.
  EXPECT_EQ(read_file_text(root / "tessak.workspace.json").value(), manifest_before);
  EXPECT_EQ(host.finish(), 0);
}

// Inner lives below Outer, at outer/notes/inner, and is created second.
TEST_F(WorkspaceFolderTesthost, DeletingAFolderThatHoldsAnotherRegisteredWorkspaceIsRefusedBeforeAnyChange) {
  TesthostProcess host(env_);
  const fs::path outer = dir_ / "outer";
  const fs::path inner = outer / "notes" / "inner";
  const std::string outer_id = create(host, "Outer", outer);
  create(host, "Inner", inner);
  // A vault with one secret gives a state the refused deletion must not disturb; list_secrets
  // afterwards proves the vault is still open.
  ASSERT_TRUE(host.call("init_vault", R"({"master":"pw"})").ok);
  ASSERT_TRUE(host.call("save_secret", R"({"secret":{"id":"s1","name":"n","category":"c","value":"v","notes":"","tags":[],)"
                                       R"("createdAt":"t","updatedAt":"t"}})")
                  .ok);
  const auto listed_before = host.call("workspace_list").value;

  const auto deleted = host.call("workspace_delete_folder",
                                 R"({"workspaceId":")" + outer_id + R"(","expectedName":"Outer","notesVaultPath":null})");
  // The refusal names the nested workspace by its registered name, Inner.
  EXPECT_EQ(deleted.error(),
            "this folder cannot be deleted from Tessak: it holds the registered workspace Inner");
  // Inner's database and Outer's manifest both survive, so the check ran before any file was
  // removed.
  EXPECT_TRUE(fs::exists(inner / "data" / "tessak.sqlite"));
  EXPECT_TRUE(fs::exists(outer / "tessak.workspace.json"));
  // The registry is unchanged, compared as the whole listing from before the attempt.
  EXPECT_EQ(host.call("workspace_list").value, listed_before);
  // Inner is still current, its vault still open and its database still the one written.
  EXPECT_EQ(host.call("workspace_info", R"({"notesVaultPath":null})").value["name"], "Inner");
  EXPECT_EQ(host.call("list_secrets").value.size(), 1u);

  // Once Inner is gone from the app, Outer may go, Inner's folder with it.
  const auto inner_id = host.call("workspace_info", R"({"notesVaultPath":null})").value["id"].get<std::string>();
  // Once Inner is only removed from the app, its folder stays on disk, so the second attempt below
  // also deletes Inner's folder as part of Outer.
  ASSERT_TRUE(host.call("workspace_remove_from_app", R"({"workspaceId":")" + inner_id + R"(","notesVaultPath":null})").ok);
  const auto after = host.call("workspace_delete_folder",
                               R"({"workspaceId":")" + outer_id + R"(","expectedName":"Outer","notesVaultPath":null})");
  ASSERT_TRUE(after.ok) << after.raw;
  EXPECT_FALSE(fs::exists(outer));
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(WorkspaceFolderTesthost, DeletingAFolderRemovesLinksInsideItButNothingTheyPointAt) {
  TesthostProcess host(env_);
  const fs::path root = dir_ / "doomed";
  const std::string id = create(host, "Doomed", root);
  fs::create_directories(home() / "Documents");
  std::ofstream(home() / "Documents" / "taxes.txt") << "keep me";
  // A directory link inside the doomed workspace that points at a folder outside it.
  fs::create_directory_symlink(home() / "Documents", root / "notes" / "docs");
  const auto deleted =
      host.call("workspace_delete_folder", R"({"workspaceId":")" + id + R"(","expectedName":"Doomed","notesVaultPath":null})");
  ASSERT_TRUE(deleted.ok) << deleted.raw;
  // symlink_status does not follow links, so this checks that root itself is gone rather than only
  // something it might lead to.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
  // The link was removed as a link; the folder it pointed at and its file are untouched.
  EXPECT_EQ(read_file_text(home() / "Documents" / "taxes.txt").value(), "keep me");
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(WorkspaceFolderTesthost, PathArgumentsHoldingNulAreRefusedBeforeTheyAreUsed) {
  TesthostProcess host(env_);
  const fs::path real = dir_ / "real";
  fs::create_directories(real);
  const std::string nul_error = "io error: file name contained an unexpected NUL byte";
  // The explicit length of 18 keeps the NUL inside the string. If the path were cut at the NUL, it
  // would name real, and the rest climbs out of it.
  const std::string cut = nlohmann::json(real.string() + std::string("\0/../../../ignored", 18)).dump();
  EXPECT_EQ(host.call("workspace_open", R"({"rootPath":)" + cut + "}").error(), nul_error);
  EXPECT_FALSE(fs::exists(real / "tessak.workspace.json"));

  const fs::path backup = dir_ / "out.tessakbackup";
  // If the path were cut at the NUL it would name out.tessakbackup, so that file must not appear.
  const std::string target = nlohmann::json(backup.string() + std::string("\0.txt", 5)).dump();
  EXPECT_EQ(host.call("workspace_export_backup",
                      R"({"destPath":)" + target + R"(,"password":"long enough","notesVaultPath":null})")
                .error(),
            nul_error);
  EXPECT_FALSE(fs::exists(backup));
  // The escape is written into the JSON text directly, so the host decodes a NUL inside
  // notesVaultPath.
  EXPECT_EQ(host.call("workspace_info", R"({"notesVaultPath":")" + std::string("/tmp\\u0000x") + R"("})").error(),
            nul_error);
  EXPECT_EQ(host.finish(), 0);
}

TEST_F(WorkspaceFolderTesthost, LeftoversOfInterruptedWritesStayOutOfBackupsAndGoWhenTheWorkspaceOpens) {
  TesthostProcess host(env_);
  const fs::path root = dir_ / "ws";
  create(host, "Work", root);
  // What a kill in the middle of a manifest write leaves, an hour ago and just now.
  const fs::path stale = root / ".tessak.workspace.json.tmp-0badc0de";
  const fs::path fresh = root / ".tessak.workspace.json.tmp-12345678";
  // This file is as old as the stale one, but its name does not follow the manifest temporary
  // form.
  const fs::path similar = root / ".notes.tmp-0badc0dX";
  for (const auto& path : {stale, fresh, similar}) std::ofstream(path) << "{\"half\":";
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::last_write_time(similar, fs::file_time_type::clock::now() - std::chrono::hours(1));

  // Opening removes only the leftover that is both an hour old and named as a manifest temporary
  // file. The fresh leftover may still belong to a write in progress, and the similar name is not
  // a leftover at all.
  ASSERT_TRUE(host.call("workspace_open", R"({"rootPath":)" + quoted(root) + "}").ok);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(similar));

  // The backup is taken while the fresh leftover is still in the folder.
  const fs::path backup = dir_ / "ws.tessakbackup";
  ASSERT_TRUE(host.call("workspace_export_backup",
                        R"({"destPath":)" + quoted(backup) + R"(,"password":"long enough","notesVaultPath":null})")
                  .ok);
  const fs::path restored = dir_ / "restored";
  const auto imported = host.call("workspace_import_backup", R"({"backupPath":)" + quoted(backup) +
                                                                 R"(,"rootPath":)" + quoted(restored) +
                                                                 R"(,"password":"long enough"})");
  ASSERT_TRUE(imported.ok) << imported.raw;
  // The fresh leftover is kept out of the backup even though opening left it on disk, while the
  // similarly named file is carried like any other file.
  EXPECT_FALSE(fs::exists(restored / fresh.filename()));
  EXPECT_TRUE(fs::exists(restored / similar.filename()));
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace tessak
