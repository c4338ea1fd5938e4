/*
 * Tests loading and saving the sync state file under the notebook's sync folder. A missing file
 * loads as the initial state. A save stamps updated_at in the caller's struct and writes pretty
 * JSON that reads back. A save never lowers the stored head number. Damaged files read as the
 * initial state, and a path that cannot be read gives an io error.
 */
#include "sync/sync_state.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/held_folder.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using testing::TempDir;

// The notebook of a workspace folder of this installation's alone, held as a run holds it.
NotebookStore notebook(const TempDir& root) { return {testing::held_folder(root.path()), {}}; }

// Change ids used as push markers; the tests compare them only as whole strings.
constexpr const char* kSecond = "chg_20260102030405002_00000000000000000000000000000002";
constexpr const char* kThird = "chg_20260102030405003_00000000000000000000000000000003";

TEST(SyncState, MissingFileIsTheInitialState) {
  TempDir root;
  const auto state = load_sync_state(notebook(root)).value();
  EXPECT_EQ(json::to_compact(json::write(state)),
            R"({"format":"tessak.sync.state.v1","pushMarker":null,"pullMarker":null,"headSeq":0,"updatedAt":""})");
}

TEST(SyncState, SavesPrettyWithStampAndReadsBack) {
  TempDir root;
  SyncStateFile state;
  state.push_marker = kSecond;
  state.head_seq = 4;
  ASSERT_TRUE(save_sync_state(notebook(root), state));
  // The save fills updated_at in the caller's struct, so the expected text below can embed it.
  EXPECT_FALSE(state.updated_at.empty());
  const auto text = read_file_text(root / ".tessak/notebook/sync/state.json").value();
  EXPECT_EQ(text, "{\n  \"format\": \"tessak.sync.state.v1\",\n  \"pushMarker\": \"" + std::string(kSecond) +
                      "\",\n  \"pullMarker\": null,\n"
                      "  \"headSeq\": 4,\n  \"updatedAt\": \"" + state.updated_at + "\"\n}");
  const auto loaded = load_sync_state(notebook(root)).value();
  EXPECT_EQ(loaded.push_marker, kSecond);
  EXPECT_EQ(loaded.pull_marker, std::nullopt);
  EXPECT_EQ(loaded.head_seq, 4u);
  EXPECT_EQ(loaded.updated_at, state.updated_at);
}

// A run that read the state before another one saved a larger head number never takes it back.
TEST(SyncState, TheHeadNumberNeverGoesBack) {
  TempDir root;
  SyncStateFile newer;
  newer.head_seq = 5;
  ASSERT_TRUE(save_sync_state(notebook(root), newer));
  SyncStateFile stale;
  stale.head_seq = 3;
  stale.push_marker = kThird;
  ASSERT_TRUE(save_sync_state(notebook(root), stale));
  // The stale save raises its own head_seq to the stored 5 instead of writing 3, yet its push
  // marker still reaches the file.
  EXPECT_EQ(stale.head_seq, 5u);
  const auto loaded = load_sync_state(notebook(root)).value();
  EXPECT_EQ(loaded.head_seq, 5u);
  EXPECT_EQ(loaded.push_marker, kThird);
}

TEST(SyncState, DamagedFilesReadAsTheInitialState) {
  TempDir root;
  const auto path = root / ".tessak/notebook/sync/state.json";
  // Each text is broken another way: not JSON, no updatedAt, a negative headSeq, a non-string
  // marker, trailing text, a duplicate key; each loads as head 0 with an empty stamp.
  for (const std::string text :
       {"not json", R"({"format":"f","headSeq":1})", R"({"format":"f","headSeq":-1,"updatedAt":""})",
        R"({"format":"f","headSeq":1,"updatedAt":"","pushMarker":5})", R"({"format":"f","headSeq":1,"updatedAt":""} x)",
        R"({"format":"f","headSeq":1,"updatedAt":"","headSeq":2})"}) {
    ASSERT_TRUE(write_file_atomic(path, text));
    const auto state = load_sync_state(notebook(root)).value();
    EXPECT_EQ(state.head_seq, 0u) << text;
    EXPECT_EQ(state.updated_at, "") << text;
  }
  // An unknown format and an extra member are accepted: head 3 is read and the absent push marker
  // reads as null.
  ASSERT_TRUE(write_file_atomic(path, R"({"format":"other","headSeq":3,"updatedAt":"t","extra":1})"));
  const auto kept = load_sync_state(notebook(root)).value();
  EXPECT_EQ(kept.head_seq, 3u);
  EXPECT_EQ(kept.push_marker, std::nullopt);
}

TEST(SyncState, UnreadableFileIsAnIoError) {
  TempDir root;
  // A directory at the file's path makes the read fail, which comes back as an error rather than
  // as the initial state.
  std::filesystem::create_directories(root / ".tessak/notebook/sync/state.json");
  EXPECT_TRUE(load_sync_state(notebook(root)).error().text().starts_with("io error: "));
}

}  // namespace
}  // namespace tessak
