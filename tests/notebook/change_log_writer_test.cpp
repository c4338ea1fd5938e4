// tessak-label: threaded
#include "notebook/change_log_writer.hpp"

#include <array>
#include <atomic>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "notebook/change_log.hpp"
#include "notebook/log_note.hpp"
#include "notebook/notebook_paths.hpp"
#include "notebook/notebook_store.hpp"
#include "notebook/own_changes.hpp"
#include "notebook/recording.hpp"
#include "support/held_folder.hpp"
#include "support/isolated_home.hpp"
#include "support/still_clock.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOther = "dev_00000000000000000000000000000002";

// A change as another device (or this one, pulled back) recorded it, with an id of its own.
NotebookChange change_of(const std::string& change_id, std::string_view device) {
  NotebookChange change;
  change.format = std::string(kNotebookChangeFormat);
  change.change_id = change_id;
  change.workspace_id = "ws_0123";
  change.device_id = std::string(device);
  change.author_member_id = "mem_1";
  change.kind = "note.delete";
  change.path = "gone.md";
  change.created_at = "2026-01-02T03:04:05.678+00:00";
  return change;
}

// Recordings of one installation into one workspace's log, and the looks that the sync status
// takes at it, as this installation's notes about the log answer them.
class ChangeLogWriting : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "workspace");
    fs::create_directories(dir_ / "vault");
    notes_root = fs::canonical(dir_ / "vault");
    context.clock = clock_.clock();
  }

  NotebookChange record(const std::string& content, const std::string& name = "a.md") {
    auto change =
        record_notebook_change(context, notes_root, notes_root / name, NotebookChangeKind::NoteUpsert, content);
    EXPECT_TRUE(change) << change.error().text();
    return change.value_or(NotebookChange{});
  }
  // What the sync status counts: this installation's changes, with no push marker.
  std::vector<std::string> pending() {
    std::vector<std::string> ids;
    const auto changes = own_changes_after(root(), device(), std::nullopt, clock_.clock());
    EXPECT_TRUE(changes) << changes.error().text();
    for (const auto& change : changes.value_or(std::vector<NotebookChange>{})) ids.push_back(change.change_id);
    return ids;
  }
  const RootFolder& root() const { return context.workspace_root; }
  std::string device() const { return read_file_text(notebook_dir(root().path()) / "local-device-id").value_or(""); }
  fs::path changes() const { return notebook_changes_dir(root().path()); }

  // The note of the log's newest change that this installation keeps.
  nlohmann::json newest_note() const {
    return nlohmann::json::parse(read_file_text(*log_note_path(root().path())).value_or("null"));
  }
  void rewrite_newest_note(const nlohmann::json& note) const { write_log_note(*log_note_path(root().path()), note.dump()); }

  testing::IsolatedHome home_;
  testing::TempDir dir_;
  // Stands still unless a test moves it: however slowly the test runs, a folder changed by
  // another hand stays too fresh to be taken at its word.
  testing::StillClock clock_;
  fs::path notes_root;
  NotebookContext context{testing::held_folder(dir_ / "workspace"), "ws_0123", "mem_42"};
};

std::vector<std::string> one(const std::string& id) { return {id}; }

// The note, not a listing, answers for the newest change while the folder is in the state it
// names and it is firm, however long ago it was written: a planted id shows which answered.
// A note that is not firm is passed over; the folder is listed, and a listing of a folder as
// this installation's own write left it makes the note firm again, as does a look at a folder
// whose times lie well behind the clock. A folder that another hand has just changed is listed
// until this installation's own write follows, or until the clock has moved well past it.
TEST_F(ChangeLogWriting, ANoteAnswersOnlyWhileFirmAndTheFolderIsInTheStateItNames) {
  const auto first = record("1");
  EXPECT_EQ(record("2").parent_heads, one(first.change_id));

  const std::string planted = "chg_00000000000000000_" + std::string(32, '0');
  auto note = newest_note();
  ASSERT_EQ(note["firm"], true);
  note["newest"] = planted;
  rewrite_newest_note(note);
  const auto third = record("3");
  EXPECT_EQ(third.parent_heads, one(planted));

  note = newest_note();
  note["firm"] = false;
  note["newest"] = planted;
  rewrite_newest_note(note);
  const auto fourth = record("4");
  EXPECT_EQ(fourth.parent_heads, one(third.change_id));
  EXPECT_EQ(newest_note()["firm"], true);

  // Another hand's change: listed, and its folder's fresh times make no firm note of it...
  const std::string by_hand = "chg_29990101000000000_" + std::string(32, 'a');
  std::ofstream(changes() / (by_hand + ".json")) << notebook_change_file_text(change_of(by_hand, kOther));
  EXPECT_EQ(record("5").parent_heads, one(by_hand));
  EXPECT_EQ(newest_note()["firm"], false);
  // ...until a listing finds the folder as this installation's write left it.
  EXPECT_EQ(record("6").parent_heads, one(by_hand));
  EXPECT_EQ(newest_note()["firm"], true);
  EXPECT_EQ(record("7").parent_heads, one(by_hand));

  // Another hand again, and then more than the two seconds a file system's clock may lag behind:
  // the first listing is firm already.
  const std::string later_by_hand = "chg_29990101000000000_" + std::string(32, 'b');
  std::ofstream(changes() / (later_by_hand + ".json")) << notebook_change_file_text(change_of(later_by_hand, kOther));
  clock_.move_past_now(std::chrono::milliseconds(2100));
  EXPECT_EQ(record("8").parent_heads, one(later_by_hand));
  EXPECT_EQ(newest_note()["firm"], true);
}

// Two threads of one installation record at once while a third takes the status: each
// recording names the one before it in the log (none overlapped another), the status never
// counts a change that is not there nor loses one it counted, and afterwards the notes that
// the writers kept give the next recording and the status the whole log.
TEST_F(ChangeLogWriting, RecordingsOfOneInstallationFollowOneAnotherAcrossThreads) {
  constexpr int kEach = 30;
  record("0");
  ASSERT_EQ(pending().size(), 1u);
  std::atomic<bool> recording{true};
  std::thread status([&] {
    std::size_t counted = 1;
    while (recording) {
      const auto now = pending().size();
      EXPECT_GE(now, counted);
      EXPECT_LE(now, 1u + 2 * kEach);
      counted = now;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 2; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) record(fmt::format("{} {}", t, i), fmt::format("thread-{}.md", t));
    });
  }
  for (auto& writer : writers) writer.join();
  recording = false;
  status.join();

  const auto changes = list_local_changes(root()).value();
  ASSERT_EQ(changes.size(), 1u + 2 * kEach);
  for (std::size_t i = 1; i < changes.size(); ++i)
    EXPECT_EQ(changes[i].parent_heads, one(changes[i - 1].change_id)) << changes[i].change_id;
  EXPECT_EQ(record("last").parent_heads, one(changes.back().change_id));
  EXPECT_EQ(pending().size(), 2u + 2 * kEach);
}

// A writer that waited in vain for the lock (another process holds it) records without it, even
// while a writer that holds the lock is half-way through its own write: that writer's notes then
// do not vouch for the folder it found, and the next recording names the newest change as its
// parent, whichever wrote it.
TEST_F(ChangeLogWriting, AWriteWithoutTheLockAmidAHoldersWriteLeavesNoNoteThatMissesIt) {
  const auto first = record("1");
  Result<NotebookChange> unlocked = fail(AppError::other("not recorded"));
  {
    ChangeLogWriter holder(root(), clock_.clock(), LogLockWait());
    ASSERT_EQ(holder.newest_change_id().value(), first.change_id);
    holder.before_write();

    NotebookContext impatient = context;
    impatient.lock_wait = LogLockWait();
    impatient.lock_wait.waited_in_vain();
    unlocked = record_notebook_change(impatient, notes_root, notes_root / "b.md", NotebookChangeKind::NoteUpsert, "b");
    ASSERT_TRUE(unlocked) << unlocked.error().text();

    // The holder's own change, older by its id than the one written without the lock.
    const std::string held = "chg_20000101000000000_" + std::string(32, 'c');
    std::ofstream(changes() / (held + ".json")) << notebook_change_file_text(change_of(held, kOther));
    holder.after_write(std::array{LoggedFile{held + ".json", std::string(kOther)}});
  }

  EXPECT_EQ(record("2").parent_heads, one(unlocked->change_id));
  EXPECT_EQ(pending().size(), 3u);
}

// A pull's change files take their names under the same lock as a recording's: the newest is
// the next parent, and one of this device's (pulled back) is counted by the status. A change
// file of this device that a recording noted and a hand removed is no longer counted, nor read.
TEST_F(ChangeLogWriting, PulledChangesAreTheNextParentAndThisDevicesAreCounted) {
  const auto first = record("1");
  ASSERT_EQ(pending(), one(first.change_id));
  const std::string newest = "chg_29990101000000000_" + std::string(32, 'b');
  const std::string own_pulled = "chg_29980101000000000_" + std::string(32, 'c');
  NotebookStore store(root(), {});
  ASSERT_TRUE(store.log_pulled_change(change_of(newest, kOther), false));
  ASSERT_TRUE(store.log_pulled_change(change_of(own_pulled, device()), false));
  ASSERT_TRUE(store.commit([]() -> Status { return {}; }));
  EXPECT_EQ(pending(), (std::vector{first.change_id, own_pulled}));

  const auto second = record("2");
  EXPECT_EQ(second.parent_heads, one(newest));
  EXPECT_EQ(pending(), (std::vector{first.change_id, second.change_id, own_pulled}));
  fs::remove(changes() / (second.change_id + ".json"));
  EXPECT_EQ(pending(), (std::vector{first.change_id, own_pulled}));
  EXPECT_EQ(record("3").parent_heads, one(newest));
}

}  // namespace
}  // namespace tessak
