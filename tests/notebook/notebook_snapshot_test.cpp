/*
 * Tests the snapshot that records a notes folder into the workspace's notebook log, the scan that
 * decides which files count and under which kind, the rebuild that replays the log into head files
 * and an index file, and the sync status counts. The fixture keeps a workspace folder and a vault
 * folder under one temporary directory. Its helpers write notes, open the vault as a root, and
 * take a snapshot rendered as compact JSON of its scanned, added and unchanged counts. Snapshots
 * share one context, so each test can read back what earlier snapshots recorded with
 * list_local_changes.
 */
#include "notebook/notebook_snapshot.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "notebook/change_log.hpp"
#include "notebook/device_id.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/notebook_scan.hpp"
#include "support/held_folder.hpp"
#include "support/temp_dir.hpp"
#include "sync/sync_state.hpp"
#include "sync/sync_status.hpp"
#include "workspace/manifest.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
namespace fs = std::filesystem;

class NotebookSnapshot : public ::testing::Test {
 protected:
  TempDir dir_;
  fs::path notes_root_;
  // The workspace id given here is the one the rebuilt index writes as workspaceId, and every
  // snapshot records through this one context.
  NotebookContext context_{testing::held_folder(dir_ / "workspace"), "ws_0123", "mem_42"};

  void SetUp() override {
    fs::create_directories(dir_ / "workspace");
    fs::create_directories(dir_ / "vault");
    // Kept canonical so the paths the tests build and the ones the scan resolves start from the
    // same resolved folder.
    notes_root_ = fs::canonical(dir_ / "vault");
  }
  // An ASSERT in a void helper returns only from the helper; the test itself goes on after a
  // failed write.
  void put(const std::string& relative, const std::string& text) { ASSERT_TRUE(write_file_atomic(notes_root_ / relative, text)); }
  RootFolder notes() const { return open_root_as_given(notes_root_).value(); }
  // Each call records every scanned object whose content the log does not yet hold, then reports
  // the scanned, added and unchanged counts.
  std::string snapshot() { return json::to_compact(json::write(take_notebook_snapshot(context_, notes()).value())); }
  std::vector<std::string> scanned() {
    std::vector<std::string> out;
    const auto objects = scan_notebook_objects(notes()).value();
    // One path can appear under two kinds, so the list is of "kind path" pairs rather than of
    // paths.
    for (const auto& object : objects) out.push_back(std::string(change_kind_text(object.kind)) + " " + object.relative.string());
    return out;
  }
};

TEST_F(NotebookSnapshot, ScansEveryKindWithItsOwnRules) {
  put("a.md", "a");
  put("b.MARKDOWN", "b");
  put("c.txt", "c");
  put(".hidden.md", "h");
  put(".dot/inside.md", "h");
  put("attachments/pic.png", "p");
  put("attachments/.keep", "k");
  put("attachments/readme.md", "r");
  put(".tessak/graphs/g.json", "{}");
  put(".tessak/graphs/G.JSON", "{}");
  put(".tessak/graphs/sub/deep.json", "{}");
  put(".tessak/diagrams/d.json", "{}");
  put(".tessak/comments/runbooks/r.json", "{}");
  // Sorted by path, with a note before an attachment of the same path. Hidden files and folders
  // are skipped except the graphs, diagrams and comments under .tessak, while attachments/.keep is
  // kept. A .txt file is left out. A note's extension matches in any case (b.MARKDOWN), but graph
  // files need lower-case .json and none in a subfolder. attachments/readme.md counts both as a
  // note and as an attachment.
  EXPECT_EQ(scanned(), (std::vector<std::string>{
                           "comment.upsert .tessak/comments/runbooks/r.json",
                           "diagram.upsert .tessak/diagrams/d.json",
                           "graph.upsert .tessak/graphs/g.json",
                           "note.upsert a.md",
                           "attachment.upsert attachments/.keep",
                           "attachment.upsert attachments/pic.png",
                           "note.upsert attachments/readme.md",
                           "attachment.upsert attachments/readme.md",
                           "note.upsert b.MARKDOWN",
                       }));
}

TEST_F(NotebookSnapshot, LinksOutOfTheNotesFolderAreNotFollowedAndCyclesEnd) {
  TempDir outside;
  ASSERT_TRUE(write_file_atomic(outside / "secret.md", "not ours"));
  put("inside/note.md", "n");
  fs::create_directory_symlink(outside.path(), notes_root_ / "out");
  // A link to a file outside is as unfollowed as the link to the outside folder.
  fs::create_symlink(outside / "secret.md", notes_root_ / "leak.md");
  fs::create_directory_symlink(notes_root_ / "inside", notes_root_ / "inside" / "loop");
  // The first link leads back into its own folder and the second back to the root; both would loop
  // if followed, and the scan still ends with one note.
  fs::create_directory_symlink(notes_root_, notes_root_ / "inside" / "root");
  EXPECT_EQ(scanned(), std::vector<std::string>{"note.upsert inside/note.md"});
  EXPECT_EQ(snapshot(), R"({"scanned":1,"added":1,"unchanged":0})");
}

TEST_F(NotebookSnapshot, RecordsOnlyContentTheLogNeverHeld) {
  put("a.md", "one");
  put("attachments/x.md", "x");
  // attachments/x.md counts twice, as note and as attachment, so two files give 3 scanned and 3
  // added.
  EXPECT_EQ(snapshot(), R"({"scanned":3,"added":3,"unchanged":0})");
  EXPECT_EQ(snapshot(), R"({"scanned":3,"added":0,"unchanged":3})");
  put("a.md", "two");
  EXPECT_EQ(snapshot(), R"({"scanned":3,"added":1,"unchanged":2})");
  put("a.md", "one");
  fs::remove(notes_root_ / "attachments/x.md");
  // "one" is already in the log, so restoring it adds nothing. The removed file is simply no
  // longer scanned, with no change recorded for it, which is why the log ends with 3 + 1 = 4
  // changes.
  EXPECT_EQ(snapshot(), R"({"scanned":1,"added":0,"unchanged":1})");
  EXPECT_EQ(list_local_changes(context_.workspace_root)->size(), 4u);
}

TEST_F(NotebookSnapshot, RebuildReplaysHeadsAndIndexesTheNotesFolder) {
  EXPECT_EQ(json::to_compact(json::write(rebuild_notebook_index(context_, notes()).value())),
            R"({"entries":0,"heads":0,"changesReplayed":0})");
  const auto heads_dir = notebook_heads_dir(context_.workspace_root.path());
  // An empty rebuild still creates the heads folder.
  EXPECT_TRUE(fs::is_empty(heads_dir));
  put("b.md", "bb");
  put("a.md", "a");
  snapshot();
  put("a.md", "aaa");
  // Two changes from the first snapshot and one for a.md's new content: three in all, each from
  // this one device.
  snapshot();
  const auto changes = list_local_changes(context_.workspace_root).value();
  ASSERT_EQ(changes.size(), 3u);
  // A head file that no change stands behind; the rebuild clears the heads folder and writes heads
  // only from the replay.
  ASSERT_TRUE(write_file_atomic(heads_dir / "stale.json", "{}"));

  EXPECT_EQ(json::to_compact(json::write(rebuild_notebook_index(context_, notes()).value())),
            R"({"entries":2,"heads":1,"changesReplayed":3})");
  // changes[2] is the last one recorded, so it is the device's head.
  const auto device = changes[2].device_id;
  EXPECT_EQ(read_file_text(heads_dir / (device + ".json")).value(),
            R"({"changeId":")" + changes[2].change_id + R"(","deviceId":")" + device +
                R"(","format":"tessak.notebook.head.v1","updatedAt":")" + changes[2].created_at + R"("})");
  EXPECT_FALSE(fs::exists(heads_dir / "stale.json"));
  const auto index = read_file_text(notebook_dir(context_.workspace_root.path()) / "index" / "notes-index.json").value();
  const auto parsed = nlohmann::ordered_json::parse(index);
  EXPECT_EQ(parsed["format"], "tessak.notebook.index.v1");
  EXPECT_EQ(parsed["entries"][0].dump(),
            R"({"path":"a.md","kind":"note.upsert","contentHash":"sha256:9834876dcfb05cb167a5c24953eba58c4ac89b1adf57f28f2f9d09af107ee8f0","bytes":3})");
  EXPECT_EQ(parsed["entries"][1]["path"], "b.md");
  EXPECT_EQ(parsed["heads"].dump(), R"([{"deviceId":")" + device + R"(","changeId":")" + changes[2].change_id +
                                        R"(","createdAt":")" + changes[2].created_at + R"("}])");
  // Written with two-space indentation, keys in a fixed order, and workspaceId just after format.
  EXPECT_TRUE(index.starts_with("{\n  \"format\": \"tessak.notebook.index.v1\",\n  \"workspaceId\": \"ws_0123\",\n  \"entries\": [\n    {\n      \"path\": \"a.md\","));
  // No newline follows the closing brace.
  EXPECT_TRUE(index.ends_with("}\n  ]\n}"));
}

// The rebuild empties and fills the heads and index folders without following a link on the way:
// one put where the notebook's folder goes is refused, and the folder it leads to keeps its files.
TEST_F(NotebookSnapshot, RebuildFollowsNoLinkToTheFoldersItReplaces) {
  for (const char* folder : {"heads", "index"}) {
    fs::create_directories(dir_ / "private" / folder);
    ASSERT_TRUE(write_file_atomic(dir_ / "private" / folder / "keep.json", "{}"));
  }
  const auto notebook = notebook_dir(context_.workspace_root.path());
  fs::create_directories(notebook.parent_path());
  // The whole notebook folder is a link to the private folder, which holds heads and index
  // subfolders like the notebook's own.
  fs::create_directory_symlink(dir_ / "private", notebook);
  const auto rebuilt = rebuild_notebook_index(context_, notes());
  ASSERT_FALSE(rebuilt);
  // The error names the link itself, so the refusal happens where the notebook folder is opened,
  // before anything inside is emptied.
  EXPECT_EQ(rebuilt.error().text(), "io error: refusing to follow the symbolic link " + notebook.string());
  for (const char* folder : {"heads", "index"}) {
    EXPECT_EQ(read_file_text(dir_ / "private" / folder / "keep.json").value(), "{}") << folder;
  }
}

TEST_F(NotebookSnapshot, SyncStatusCountsOwnChangesAfterThePushMarker) {
  const auto& root = context_.workspace_root;
  WorkspaceContext workspace{root, new_manifest("Team"), {}, {}};
  // The folder is this installation's alone, as for the context that records above.
  workspace.manifest.storage.kind = "local_app_data";
  // The store is built with the same folder owner the status call derives from the workspace, so
  // both address the same state file.
  const NotebookStore notebook(root, notebook_folder_owner_of(workspace));
  const auto before = json::to_compact(json::write(notebook_sync_status(workspace).value()));
  // With no state saved and no change recorded, every marker is null and both pending counts are
  // zero.
  EXPECT_EQ(before, R"({"lastSyncedAt":null,"pushMarker":null,"pullMarker":null,"pendingLocalChanges":0,"pendingPulledChanges":0})");
  put("a.md", "a");
  put("b.md", "b");
  snapshot();
  const auto changes = list_local_changes(root).value();
  // A change of another device never counts.
  auto foreign = changes[0];
  foreign.device_id = "dev_ffffffffffffffffffffffffffffffff";
  foreign.change_id = "chg_29990101000000000_ffffffffffffffffffffffffffffffff";
  // A later id than any change recorded here, written into the same changes folder as a
  // well-formed change file.
  ASSERT_TRUE(write_file_atomic(notebook_changes_dir(root.path()) / (foreign.change_id + ".json"), notebook_change_file_text(foreign)));
  // The snapshot recorded a.md and b.md, two own changes; the foreign one is left out.
  EXPECT_EQ(notebook_sync_status(workspace)->pending_local_changes, 2u);
  SyncStateFile state;
  state.push_marker = changes[0].change_id;
  ASSERT_TRUE(save_sync_state(notebook, state));
  const auto status = notebook_sync_status(workspace).value();
  // The marker names changes[0], so only changes[1] comes after it and is still pending.
  EXPECT_EQ(status.pending_local_changes, 1u);
  // The status takes its last sync time from the saved state file.
  EXPECT_EQ(status.last_synced_at, state.updated_at);
  EXPECT_EQ(status.push_marker, changes[0].change_id);
}

}  // namespace
}  // namespace tessak
