/*
 * Tests record_notebook_change, which writes one change for a path under the notes root into the
 * workspace's notebook log. It writes the change file, a content object named by its SHA-256 when
 * there is content, and the device's head file, and it takes the newest change file in the log as
 * the parent. The record helper resolves paths against the canonical vault and returns an empty
 * change on failure so that a test keeps running. Further tests cover how notes-relative paths
 * resolve, where the device id is kept and when it is renewed, how change files parse, and the
 * refusal to follow links planted in the notebook folders.
 */
#include "notebook/recording.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/uuid.hpp"
#include "notebook/change_log.hpp"
#include "notebook/device_id.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/objects.hpp"
#include "support/held_folder.hpp"
#include "support/isolated_home.hpp"
#include "support/temp_dir.hpp"
#include "workspace/manifest.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
namespace fs = std::filesystem;

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "workspace");
    fs::create_directories(dir_ / "vault" / "ops");
    // The ops subfolder exists so the recorded notes and the relative-path cases have a live
    // folder to resolve through.
    notes_root = fs::canonical(dir_ / "vault");
  }

  // The change's relative path is derived from the absolute path, so the recording itself runs
  // notes_relative_path.
  NotebookChange record(const std::string& relative, NotebookChangeKind kind, std::optional<std::string> content) {
    auto change = record_notebook_change(context, notes_root, notes_root / relative, kind, content);
    EXPECT_TRUE(change) << change.error().text();
    return change.value_or(NotebookChange{});
  }
  std::string notebook_file(const fs::path& relative) {
    // An absent file reads as "<missing>", so a comparison fails instead of throwing.
    return read_file_text(notebook_dir(context.workspace_root.path()) / relative).value_or("<missing>");
  }
  std::size_t count(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  // Recordings leave a note in the application-data folder.
  tessak::testing::IsolatedHome home_;
  TempDir dir_;
  fs::path notes_root;
  NotebookContext context{testing::held_folder(dir_ / "workspace"), "ws_0123", "mem_42"};
};

TEST_F(Recording, WritesTheChangeItsObjectAndTheDeviceHead) {
  // The notebook folder is created by the first recording.
  EXPECT_FALSE(fs::exists(notebook_dir(context.workspace_root.path())));
  const auto first = record("ops/db.md", NotebookChangeKind::NoteUpsert, "hello");

  // With no folder owner in the context, the device id is kept in the notebook folder itself.
  const std::string device = notebook_file("local-device-id");
  EXPECT_TRUE(matches_hex_id(device, "dev_", 32)) << device;
  EXPECT_EQ(first.device_id, device);
  // 54 = "chg_" (4) + a 17-digit stamp + "_" + 32 hex digits, which puts the underscore at index 4
  // + 17 = 21.
  EXPECT_EQ(first.change_id.size(), 54u);
  EXPECT_TRUE(first.change_id.starts_with("chg_"));
  EXPECT_EQ(first.change_id[21], '_');
  // The log was empty, so the first change has no parent.
  EXPECT_TRUE(first.parent_heads.empty());
  EXPECT_EQ(first.path, "ops/db.md");
  const std::string hex = sha256_hex("hello");
  EXPECT_EQ(hex, "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
  EXPECT_EQ(first.object_id, "obj_" + hex);
  EXPECT_EQ(first.content_hash, "sha256:" + hex);
  // The object file holds the raw content, named by the same hex as the content hash.
  EXPECT_EQ(notebook_file("objects/obj_" + hex), "hello");

  // The change file is pretty-printed with keys in a fixed order, objectId and contentHash coming
  // before createdAt.
  EXPECT_EQ(notebook_file("changes/" + first.change_id + ".json"),
            "{\n"
            "  \"format\": \"tessak.notebook.change.v1\",\n"
            "  \"changeId\": \"" + first.change_id + "\",\n"
            "  \"workspaceId\": \"ws_0123\",\n"
            "  \"deviceId\": \"" + device + "\",\n"
            "  \"authorMemberId\": \"mem_42\",\n"
            "  \"parentHeads\": [],\n"
            "  \"kind\": \"note.upsert\",\n"
            "  \"path\": \"ops/db.md\",\n"
            "  \"objectId\": \"obj_" + hex + "\",\n"
            "  \"contentHash\": \"sha256:" + hex + "\",\n"
            "  \"createdAt\": \"" + first.created_at + "\"\n"
            "}");
  const std::string head = notebook_file("heads/" + device + ".json");
  // The head file is compact, with its keys in alphabetical order.
  EXPECT_TRUE(head.starts_with("{\"changeId\":\"" + first.change_id + "\",\"deviceId\":\"" + device +
                               "\",\"format\":\"tessak.notebook.head.v1\",\"updatedAt\":\""))
      << head;
  // updatedAt ends with a +00:00 offset.
  EXPECT_TRUE(head.ends_with("+00:00\"}")) << head;

  // The same content again: a second change naming the first as parent, one shared object.
  const auto second = record("ops/db.md", NotebookChangeKind::NoteUpsert, "hello");
  EXPECT_EQ(second.parent_heads, std::vector<std::string>{first.change_id});
  EXPECT_EQ(second.object_id, first.object_id);
  // Objects are addressed by content, so the same content twice leaves a single object file.
  EXPECT_EQ(count(notebook_objects_dir(context.workspace_root.path())), 1u);
  EXPECT_NE(notebook_file("changes/" + second.change_id + ".json").find("  \"parentHeads\": [\n    \"" +
                                                                        first.change_id + "\"\n  ],\n"),
            std::string::npos);
  // The head file is overwritten to name the device's latest change.
  EXPECT_NE(notebook_file("heads/" + device + ".json").find(second.change_id), std::string::npos);

  // Without content: both ids null, no new object.
  const auto removed = record("ops/db.md", NotebookChangeKind::NoteDelete, std::nullopt);
  EXPECT_FALSE(removed.object_id);
  EXPECT_FALSE(removed.content_hash);
  EXPECT_EQ(removed.kind, "note.delete");
  // Upsert, upsert, delete: the log holds all three changes.
  EXPECT_EQ(list_local_changes(context.workspace_root).value().size(), 3u);
}

TEST_F(Recording, EachChangeSortsAfterItsParentEvenWithinOneMillisecond) {
  // Both sides of a move into the note's own folder, recorded back to back: replayed in id
  // order, the upsert must come after the delete.
  std::ofstream(notes_root / "ops" / "db.md") << "x";
  // Forty back-to-back pairs make it likely that at least one pair falls within one millisecond;
  // ids are compared as strings, so the second id must still sort higher.
  for (int round = 0; round < 40; ++round) {
    const auto removed = record("ops/db.md", NotebookChangeKind::NoteDelete, std::nullopt);
    const auto written = record("ops/db.md", NotebookChangeKind::NoteUpsert, "x");
    ASSERT_EQ(written.parent_heads, std::vector<std::string>{removed.change_id});
    ASSERT_GT(written.change_id, removed.change_id) << "round " << round;
  }
}

TEST_F(Recording, RelativePathsOfLiveGoneAndOutsidePaths) {
  std::ofstream(notes_root / "ops" / "db.md") << "x";
  fs::create_directories(dir_ / "elsewhere");
  // A link inside the notes root that leads out of it.
  fs::create_symlink(dir_ / "elsewhere", notes_root / "link-out");
  const auto relative = [&](const fs::path& path) {
    auto result = notes_relative_path(notes_root, path);
    return result ? *result : "error: " + result.error().text();
  };
  EXPECT_EQ(relative(notes_root / "ops" / "db.md"), "ops/db.md");
  // A missing file is accepted as long as its folder exists, so a deleted note can still be
  // recorded.
  EXPECT_EQ(relative(notes_root / "ops" / "gone.md"), "ops/gone.md");
  EXPECT_EQ(relative(notes_root / "ops" / ".." / "ops" / "db.md"), "ops/db.md");
  // The root itself resolves to an empty relative path.
  EXPECT_EQ(relative(notes_root), "");
  // A missing folder fails as an io error from the file system, not as a notebook rule.
  EXPECT_EQ(relative(notes_root / "gone-folder" / "gone.md"), "error: io error: No such file or directory (os error 2)");
  EXPECT_EQ(relative(notes_root / "link-out" / "x.md"), "error: notebook path is outside the notes root");
  // ".." after a missing folder cannot be resolved and is refused as invalid rather than
  // collapsed.
  EXPECT_EQ(relative(notes_root / "ops" / "missing" / ".."), "error: invalid notebook path");
}

TEST_F(Recording, DeviceIdIsKeptUnlessBlank) {
  const fs::path file = notebook_dir(context.workspace_root.path()) / "local-device-id";
  const std::string made = notebook_device_id(context.workspace_root, {}).value();
  // A second call reads back the stored id instead of making a new one.
  EXPECT_EQ(notebook_device_id(context.workspace_root, {}).value(), made);
  ASSERT_TRUE(write_file_atomic(file, "  dev_custom\n"));
  // Surrounding whitespace is trimmed, and any non-blank id is taken as stored, even one outside
  // the dev_ hex form.
  EXPECT_EQ(notebook_device_id(context.workspace_root, {}).value(), "dev_custom");
  ASSERT_TRUE(write_file_atomic(file, " \n\t"));
  // A blank file counts as no id: a fresh one is made and written back, replacing the blank
  // content.
  const std::string renewed = notebook_device_id(context.workspace_root, {}).value();
  EXPECT_TRUE(matches_hex_id(renewed, "dev_", 32));
  EXPECT_NE(renewed, made);
  EXPECT_EQ(read_file_text(file).value(), renewed);
}

// An opening's context knows from the manifest it was checked against whose the folder is, and
// the recording keeps its device id accordingly without reading the manifest again: here there
// is none on disk to read, yet the id is kept per installation as a folder workspace's is.
TEST_F(Recording, TheDeviceIdIsKeptWhereTheOpeningsManifestSays) {
  WorkspaceContext opened{context.workspace_root, new_manifest("Team"), {}, {}};
  opened.manifest.id = "ws_0123";
  // A manifest as new_manifest makes it gives a shared folder id equal to the manifest's id.
  EXPECT_EQ(notebook_context_of(opened).folder_owner.shared_folder_id, "ws_0123");
  opened.manifest.storage.kind = "local_app_data";
  // Storage of kind local_app_data gives no shared folder id.
  EXPECT_EQ(notebook_context_of(opened).folder_owner.shared_folder_id, std::nullopt);

  context.folder_owner = NotebookFolderOwner{"ws_0123"};
  const auto change = record("a.md", NotebookChangeKind::NoteUpsert, "x");
  // With a shared folder id, the device id is kept in an installation record file named by that
  // id.
  const auto own_file = installation_notebook_record(context.folder_owner).value().value();
  EXPECT_EQ(own_file.filename(), "ws_0123");
  EXPECT_EQ(read_file_text(own_file).value_or("<missing>"), change.device_id);
  // A later recording reads the id back from that record, so the device id stays the same.
  EXPECT_EQ(record("a.md", NotebookChangeKind::NoteUpsert, "y").device_id, change.device_id);
}

TEST_F(Recording, HandPlacedJsonFilesTakePartButUpperCaseOnesDoNot) {
  const fs::path changes = notebook_changes_dir(context.workspace_root.path());
  fs::create_directories(changes);
  // An upper-case extension and a name that is only ".json" are both ignored when picking the
  // parent and when listing.
  std::ofstream(changes / "zzz.JSON") << "{}";
  std::ofstream(changes / ".json") << "{}";
  const auto first = record("a.md", NotebookChangeKind::NoteDelete, std::nullopt);
  EXPECT_TRUE(first.parent_heads.empty());
  // Only the change just recorded is listed.
  EXPECT_EQ(list_change_file_names(context.workspace_root).value().size(), 1u);

  std::ofstream(changes / "zzz.json") << "not a change";
  const auto second = record("a.md", NotebookChangeKind::NoteDelete, std::nullopt);
  // The parent is chosen by file name alone: "zzz" sorts after every "chg_" id, and its content is
  // not read while recording.
  EXPECT_EQ(second.parent_heads, std::vector<std::string>{"zzz"});
  const auto listed = list_local_changes(context.workspace_root);
  ASSERT_FALSE(listed);
  // Listing does parse each file, and the bad content fails with kind Other.
  EXPECT_EQ(listed.error().kind(), ErrorKind::Other);
}

// A change file that another installation writes into a shared folder between two recordings
// (or that the sync pull writes) is the next recording's parent when it is the newest,
// however few or many changes the log holds, and stays so for the recordings after it.
TEST_F(Recording, ChangesWrittenByOthersBetweenRecordingsAreSeen) {
  const fs::path changes = notebook_changes_dir(context.workspace_root.path());
  const auto first = record("a.md", NotebookChangeKind::NoteUpsert, "1");
  const auto second = record("a.md", NotebookChangeKind::NoteUpsert, "2");
  EXPECT_EQ(second.parent_heads, std::vector<std::string>{first.change_id});

  // An id whose stamp lies far ahead sorts after any change recorded now.
  const std::string newer = "chg_29991231235959999_" + std::string(32, 'f');
  // Its content is not a valid change, yet it still serves as a parent, because the parent is
  // chosen by name.
  std::ofstream(changes / (newer + ".json")) << "{}";
  const auto third = record("a.md", NotebookChangeKind::NoteUpsert, "3");
  EXPECT_EQ(third.parent_heads, std::vector<std::string>{newer});
  const auto fourth = record("a.md", NotebookChangeKind::NoteUpsert, "4");
  EXPECT_EQ(fourth.parent_heads, std::vector<std::string>{newer});

  // An older change arriving late is no parent, and does not hide the newest.
  std::ofstream(changes / "chg_20000101000000000_00000000000000000000000000000000.json") << "{}";
  // The late file's id sorts before fourth's, so newer stays the highest name.
  const auto fifth = record("a.md", NotebookChangeKind::NoteUpsert, "5");
  EXPECT_EQ(fifth.parent_heads, std::vector<std::string>{newer});

  // The newest removed by hand: the one before it is the parent again.
  fs::remove(changes / (newer + ".json"));
  const auto sixth = record("a.md", NotebookChangeKind::NoteUpsert, "6");
  // With newer gone, fifth has the highest id again.
  EXPECT_EQ(sixth.parent_heads, std::vector<std::string>{fifth.change_id});
  const auto seventh = record("a.md", NotebookChangeKind::NoteUpsert, "7");
  EXPECT_EQ(seventh.parent_heads, std::vector<std::string>{sixth.change_id});
}

// The workspace may be a folder shared with others: a link planted where a notebook folder
// belongs does not carry the log's writes out of it.
TEST_F(Recording, PlantedLinksAreNotFollowed) {
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(notebook_dir(context.workspace_root.path()));
  // The objects folder is a link to a folder outside the notebook.
  fs::create_symlink(dir_ / "elsewhere", notebook_objects_dir(context.workspace_root.path()));
  const auto change = record_notebook_change(context, notes_root, notes_root / "a.md", NotebookChangeKind::NoteUpsert, "x");
  ASSERT_FALSE(change);
  EXPECT_EQ(change.error().kind(), ErrorKind::Io);
  // The refusal comes before any write, so the linked folder stays empty.
  EXPECT_EQ(fs::directory_iterator(dir_ / "elsewhere"), fs::directory_iterator());
}

TEST(NotebookChangeRecord, ReadsContentIdsAsOptionalAndRefusesFaults) {
  const std::string base =
      R"("format":"x","changeId":"chg_1","workspaceId":"ws","deviceId":"dev","authorMemberId":"m",)"
      R"("parentHeads":[],"kind":"note.delete","path":"a.md","createdAt":"t")";
  // An unknown field is ignored.
  const auto change = parse_notebook_change("{" + base + R"(,"extra":1})");
  ASSERT_TRUE(change) << change.error().text();
  EXPECT_FALSE(change->object_id);
  EXPECT_FALSE(change->content_hash);
  EXPECT_EQ(serialize_notebook_change(*change),
            "{" + base.substr(0, base.find(R"("createdAt")")) + R"("objectId":null,"contentHash":null,"createdAt":"t"})");

  const struct {
    std::string text;
    std::string error_start;
  } faults[] = {
      {R"({"format":"x"})", "missing field `changeId`"},
      {"{" + base + R"(,"path":"b.md"})", "duplicate field `path`"},
      {"{" + base.substr(0, base.find(R"("parentHeads")")) + R"("parentHeads":"p","kind":"k","path":"a","createdAt":"t"})",
       "invalid type: string \"p\", expected a sequence"},
      {"", "EOF while parsing a value"},
  };
  for (const auto& fault : faults) {
    const auto parsed = parse_notebook_change(fault.text);
    ASSERT_FALSE(parsed) << fault.text;
    EXPECT_EQ(parsed.error().kind(), ErrorKind::Other);
    EXPECT_TRUE(parsed.error().text().starts_with(fault.error_start)) << parsed.error().text();
  }
}

}  // namespace
}  // namespace tessak
