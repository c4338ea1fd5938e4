#include "notebook/notebook_store.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/files.hpp"
#include "notebook/objects.hpp"
#include "support/held_folder.hpp"
#include "support/isolated_home.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOther = "dev_00000000000000000000000000000002";

std::string id(int n) { return fmt::format("chg_20260102030405{:03}_{:032x}", n, n); }

NotebookChange change(const std::string& change_id, std::string_view device) {
  return parse_notebook_change(
             fmt::format(R"({{"format":"tessak.notebook.change.v1","changeId":"{}","workspaceId":"ws_1",)"
                         R"("deviceId":"{}","authorMemberId":"mem_1","parentHeads":[],"kind":"note.delete",)"
                         R"("path":"a.md","createdAt":"2026-01-02T03:04:05.678+00:00"}})",
                         change_id, device))
      .value();
}

NotebookChange upsert(int n, std::string_view path) {
  return parse_notebook_change(
             fmt::format(R"({{"format":"tessak.notebook.change.v1","changeId":"{}","workspaceId":"ws_1",)"
                         R"("deviceId":"{}","authorMemberId":"mem_1","parentHeads":[],"kind":"note.upsert",)"
                         R"("path":"{}","createdAt":"2026-01-02T03:04:05.678+00:00"}})",
                         id(n), kOther, path))
      .value();
}

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class NotebookStoreRules : public ::testing::Test {
 protected:
  testing::IsolatedHome home_;
  testing::TempDir dir_;
  fs::path notebook_ = dir_ / ".tessak/notebook";
  NotebookStore store_{testing::held_folder(dir_.path()), {}};
};

// Markers are saved only once what a pull stored is in place: a stored change counts as held
// from the start (it is not fetched again) but takes its name in the log, with its device's
// head, before the markers are saved; a failure to save them is the commit's.
TEST_F(NotebookStoreRules, TheMarkersAreSavedOnlyOnceWhatWasStoredIsInPlace) {
  const auto file = notebook_ / "changes" / (id(1) + ".json");
  ASSERT_TRUE(store_.log_pulled_change(change(id(1), kOther), false));
  EXPECT_TRUE(store_.holds_change(id(1)));
  EXPECT_FALSE(fs::exists(file));
  bool saved = false;
  ASSERT_TRUE(store_.commit([&]() -> Status {
    saved = true;
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(notebook_ / "heads" / (std::string(kOther) + ".json")));
    return {};
  }));
  EXPECT_TRUE(saved);
  EXPECT_FALSE(store_.has_uncommitted_heads());
  EXPECT_FALSE(store_.commit([]() -> Status { return fail(AppError::io("disk full")); }));
}

// What a shared state file's push marker names decides whose state it is: only a change of the
// log that this installation recorded, never a file that the marker leads to outside the log.
TEST_F(NotebookStoreRules, OnlyAChangeOfTheLogRecordedHereIsThisInstallations) {
  const auto own = store_.installation_device_id().value();
  ASSERT_TRUE(store_.log_pulled_change(change(id(1), own), false));
  ASSERT_TRUE(store_.log_pulled_change(change(id(2), kOther), false));
  ASSERT_TRUE(store_.commit([]() -> Status { return {}; }));
  ASSERT_TRUE(write_file_atomic(notebook_ / "escaped.json", notebook_change_file_text(change(id(3), own))));
  EXPECT_TRUE(store_.recorded_here(id(1)).value());
  for (const auto& marker : {id(2), id(4), std::string("../escaped"), std::string("..\\escaped")})
    EXPECT_FALSE(store_.recorded_here(marker).value()) << marker;
}

// A batch opens each folder it writes into once and keeps it: a note's folder swapped for a
// link out of the notes root meanwhile is never followed, then or at the next batch.
TEST_F(NotebookStoreRules, APulledNoteNeverFollowsALinkPlantedDuringItsBatch) {
  testing::TempDir outside;
  const auto notes = dir_ / "notes";
  fs::create_directories(notes);
  const auto opened = open_root_as_given(notes).value();
  auto stored = store_.store_pulled_content(opened, upsert(1, "a/1.md"), bytes("one"), "laptop");
  ASSERT_TRUE(stored && !stored->refused);
  fs::rename(notes / "a", notes / "moved");
  fs::create_directory_symlink(outside.path(), notes / "a");
  stored = store_.store_pulled_content(opened, upsert(2, "a/2.md"), bytes("two"), "laptop");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(fs::is_empty(outside.path()));
  ASSERT_TRUE(store_.commit([]() -> Status { return {}; }));
  stored = store_.store_pulled_content(opened, upsert(3, "a/3.md"), bytes("three"), "laptop");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->refused.value_or(""), "a/3.md: notebook path is outside the notes root");
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_EQ(read_file_text(notes / "moved" / "1.md").value(), "one");
}

// The log's folders a batch writes into are opened afresh at each batch, one component at a time:
// a link planted at one of them between two batches is refused, never followed out of the
// workspace, and a change file reached through it does not count as held.
TEST_F(NotebookStoreRules, ALinkPlantedAtALogFolderBetweenBatchesIsRefused) {
  for (const std::string folder : {"changes", "objects", "heads"}) {
    SCOPED_TRACE(folder);
    testing::TempDir workspace;
    testing::TempDir outside;
    const auto notes = workspace / "notes";
    const auto notebook = workspace / ".tessak/notebook";
    fs::create_directories(notes);
    const auto opened = open_root_as_given(notes).value();
    NotebookStore store(testing::held_folder(workspace.path()), {});
    const auto pull = [&](int n) -> Status {
      const auto pulled = upsert(n, fmt::format("{}.md", n));
      auto stored = TRY(store.store_pulled_content(opened, pulled, bytes("text"), "laptop"));
      if (stored.refused) return fail(AppError::other(*stored.refused));
      TRY_STATUS(store.log_pulled_change(pulled, false));
      return store.commit([]() -> Status { return {}; });
    };
    ASSERT_TRUE(pull(1));
    fs::rename(notebook / folder, workspace / "moved");
    fs::create_directory_symlink(outside.path(), notebook / folder);
    ASSERT_TRUE(write_file_atomic(outside / (id(3) + ".json"), "{}"));

    EXPECT_FALSE(store.holds_change(id(3)));
    const auto refused = pull(2);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("refusing to follow the symbolic link"), std::string::npos)
        << refused.error().text();
    EXPECT_EQ(fs::directory_iterator(outside.path())->path().filename(), id(3) + ".json");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
  }
}

// Where the folder or the entry is not plain, a pulled note is written as it always was: a link
// that stays inside the notes root is followed, a different local note is never overwritten.
TEST_F(NotebookStoreRules, APulledNoteAtALinkOrOverADifferentNoteIsWrittenAsBefore) {
  const auto notes = dir_ / "notes";
  fs::create_directories(notes / "real");
  fs::create_directory_symlink("real", notes / "inside");
  const auto opened = open_root_as_given(fs::canonical(notes)).value();
  auto stored = store_.store_pulled_content(opened, upsert(1, "inside/x.md"), bytes("x"), "laptop");
  ASSERT_TRUE(stored && !stored->refused);
  EXPECT_EQ(read_file_text(notes / "real" / "x.md").value(), "x");

  ASSERT_TRUE(write_file_atomic(notes / "c.md", "mine"));
  stored = store_.store_pulled_content(opened, upsert(2, "c.md"), bytes("mine"), "laptop");
  ASSERT_TRUE(stored && !stored->refused);
  EXPECT_FALSE(stored->conflict_copy_path);
  stored = store_.store_pulled_content(opened, upsert(3, "c.md"), bytes("theirs"), "laptop");
  ASSERT_TRUE(stored && !stored->refused);
  ASSERT_TRUE(stored->conflict_copy_path);
  EXPECT_EQ(read_file_text(notes / "c.md").value(), "mine");
  EXPECT_EQ(read_file_text(notes / *stored->conflict_copy_path).value(), "theirs");
  ASSERT_TRUE(store_.commit([]() -> Status { return {}; }));
  EXPECT_EQ(read_file_text(notebook_ / "objects" / ("obj_" + sha256_hex("theirs"))).value(), "theirs");
}

}  // namespace
}  // namespace tessak
