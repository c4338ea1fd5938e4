/*
 * Tests the store that keeps each runbook's comment threads as one JSON file under the notes
 * folder's .tessak/comments/runbooks. They cover how the file name is chosen, how add, reply,
 * resolve and delete change the file, how the file is read and written back, and what a failed
 * edit or a damaged file leaves behind. Each test gets a fresh temporary notes folder from the
 * fixture. Tests that need a given stored state write the JSON by hand and then call the store's
 * functions on it.
 */
#include "runbooks/comment_threads.hpp"

#include <chrono>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/time.hpp"
#include "runbooks/runbook_search.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::TempDir;

class CommentThreads : public ::testing::Test {
 protected:
  // Members are set up in the order they are declared, and each one uses the one before it, so
  // dir_ must stay first and root_ must come before notes_ and the paths built on it.
  TempDir dir_;
  // The temporary path is made canonical so that the paths built here compare equal to the ones
  // the store works out from the opened root.
  fs::path root_ = fs::canonical(dir_.path());
  RootFolder notes_ = open_root_as_given(root_).value();
  fs::path doc_ = root_ / "Runbooks" / "disk.md";
  fs::path comments_ = root_ / ".tessak" / "comments" / "runbooks";
};

TEST_F(CommentThreads, FileNamesHashTheNotesRelativePath) {
  // Backslashes count as separators: "a\b" and "a/b" get the same file. A path outside the root
  // still gets a file in the comments folder, but not the file that the in-root "abc" gets.
  EXPECT_EQ(comment_file_path(root_, root_ / "abc"), comments_ / "ef09e0f4895a251d.json");
  EXPECT_EQ(comment_file_path(root_, root_ / "a\\b"), comment_file_path(root_, root_ / "a" / "b"));
  EXPECT_EQ(comment_file_path(root_, "/elsewhere/abc").parent_path(), comments_);
  EXPECT_NE(comment_file_path(root_, "/elsewhere/abc"), comments_ / "ef09e0f4895a251d.json");
}

TEST_F(CommentThreads, AddReplyResolveReopenDelete) {
  EXPECT_TRUE(load_comment_threads(notes_, doc_).value().empty());
  EXPECT_FALSE(fs::exists(root_ / ".tessak"));

  // The anchor is padded on purpose. Its text is trimmed and cut from 300 to 240 characters, a
  // prefix of only blanks is stored as none, and the suffix " before " is trimmed to "before".
  const CommentAnchor anchor{"  " + std::string(300, 'a') + "  ", 7, std::string("   "), std::string(" before ")};
  // A blank author ("  ") is replaced by "Local reviewer", and the body is trimmed.
  auto threads = add_comment_thread(notes_, doc_, anchor, "  Looks wrong  ", "  ").value();
  ASSERT_EQ(threads.size(), 1u);
  const auto& thread = threads[0];
  EXPECT_EQ(thread.anchor_text, std::string(240, 'a'));
  EXPECT_EQ(thread.anchor_line, 7u);
  EXPECT_EQ(thread.anchor_prefix, std::nullopt);
  EXPECT_EQ(thread.anchor_suffix, "before");
  EXPECT_EQ(thread.runbook_id, doc_.string());
  EXPECT_EQ(thread.created_at, thread.updated_at);
  ASSERT_EQ(thread.messages.size(), 1u);
  EXPECT_EQ(thread.messages[0].author, "Local reviewer");
  EXPECT_EQ(thread.messages[0].body, "Looks wrong");
  // 36 characters with '4' at index 14 is the textual form of a version 4 UUID.
  EXPECT_EQ(thread.id.size(), 36u);
  EXPECT_EQ(thread.id[14], '4');

  const auto id = thread.id;
  threads = reply_to_comment_thread(notes_, doc_, id, "fixed", "Ann").value();
  EXPECT_EQ(threads[0].messages.size(), 2u);
  threads = resolve_comment_thread(notes_, doc_, id, true).value();
  EXPECT_TRUE(threads[0].resolved);
  threads = resolve_comment_thread(notes_, doc_, id, false).value();
  EXPECT_FALSE(threads[0].resolved);
  EXPECT_EQ(load_comment_threads(notes_, doc_).value()[0].messages[1].author, "Ann");

  // A body of only blanks and tabs is refused as missing. An unknown thread id fails each of the
  // three edits with the same not-found text.
  EXPECT_EQ(add_comment_thread(notes_, doc_, {" ", {}, {}, {}}, " \t", "x").error().text(), "comment body is required");
  EXPECT_EQ(reply_to_comment_thread(notes_, doc_, "nope", "b", "a").error().text(), "not found: comment thread nope");
  EXPECT_EQ(resolve_comment_thread(notes_, doc_, "nope", true).error().text(), "not found: comment thread nope");
  EXPECT_EQ(delete_comment_thread(notes_, doc_, "nope").error().text(), "not found: comment thread nope");

  // Deleting the last thread leaves a file holding "[]"; the file is not removed.
  EXPECT_TRUE(delete_comment_thread(notes_, doc_, id).value().empty());
  EXPECT_EQ(read_file_text(comment_file_path(root_, doc_)).value(), "[]");
}

// Threads are edited under one lock beside the thread files; an edit that fails on a notes folder
// without threads makes neither the folder nor the lock.
TEST_F(CommentThreads, FailedEditsLeaveAFolderWithoutThreadsAsItWas) {
  // Each of these fails before any write, so checking for .tessak afterwards shows that neither
  // the folder nor the lock was made.
  EXPECT_EQ(add_comment_thread(notes_, doc_, {"x", {}, {}, {}}, " ", "a").error().text(), "comment body is required");
  EXPECT_EQ(reply_to_comment_thread(notes_, doc_, "t", "b", "a").error().text(), "not found: comment thread t");
  EXPECT_EQ(resolve_comment_thread(notes_, doc_, "t", true).error().text(), "not found: comment thread t");
  EXPECT_EQ(delete_comment_thread(notes_, doc_, "t").error().text(), "not found: comment thread t");
  EXPECT_FALSE(fs::exists(root_ / ".tessak"));

  const auto threads = add_comment_thread(notes_, doc_, {"x", {}, {}, {}}, "body", "a").value();
  // The file holds exactly the pretty-printed form of the threads that the call returned.
  EXPECT_EQ(read_file_text(comment_file_path(root_, doc_)).value(), json::to_pretty(json::write(threads)));
  EXPECT_TRUE(fs::is_regular_file(comments_ / ".threads.lock"));
  // The folder holds just two entries: this runbook's thread file and the shared .threads.lock.
  EXPECT_EQ(std::distance(fs::directory_iterator(comments_), {}), 2);
}

TEST_F(CommentThreads, StoredFormAndOptionalAnchors) {
  const auto file = comment_file_path(root_, doc_);
  fs::create_directories(file.parent_path());
  // The stored thread has no anchorLine, anchorPrefix or anchorSuffix, and has an unknown "extra"
  // key. Loading accepts this, and writing back drops "extra" and writes the three anchors as
  // null, in a fixed key order.
  std::ofstream(file) << R"([{"id":"t","runbookId":"r","anchorText":"x","resolved":false,"createdAt":"c",)"
                         R"("updatedAt":"u","messages":[{"id":"m","author":"a","body":"b","createdAt":"c"}],"extra":1}])";
  const auto threads = load_comment_threads(notes_, doc_).value();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads[0].anchor_line, std::nullopt);
  EXPECT_EQ(json::to_pretty(json::write(threads)),
            "[\n  {\n    \"id\": \"t\",\n    \"runbookId\": \"r\",\n    \"anchorText\": \"x\",\n"
            "    \"anchorLine\": null,\n    \"anchorPrefix\": null,\n    \"anchorSuffix\": null,\n"
            "    \"resolved\": false,\n    \"createdAt\": \"c\",\n    \"updatedAt\": \"u\",\n    \"messages\": [\n"
            "      {\n        \"id\": \"m\",\n        \"author\": \"a\",\n        \"body\": \"b\",\n"
            "        \"createdAt\": \"c\"\n      }\n    ]\n  }\n]");
}

TEST_F(CommentThreads, ReplyAndResolveMoveAStoredThreadsUpdatedAt) {
  const auto file = comment_file_path(root_, doc_);
  fs::create_directories(file.parent_path());
  const std::string stored_at = "2020-01-01T00:00:00+00:00";
  const std::string stored = R"([{"id":"t","runbookId":"r","anchorText":"x","resolved":false,"createdAt":")" +
                             stored_at + R"(","updatedAt":")" + stored_at +
                             R"(","messages":[{"id":"m","author":"a","body":"b","createdAt":")" + stored_at + R"("}]}])";
  // Both changes start from the same stored file, rewritten at the top of the loop, so each one is
  // checked on its own.
  const std::pair<const char*, std::function<Result<std::vector<RunbookCommentThread>>()>> changes[] = {
      {"reply", [&] { return reply_to_comment_thread(notes_, doc_, "t", "fixed", "Ann"); }},
      {"resolve", [&] { return resolve_comment_thread(notes_, doc_, "t", true); }},
  };
  for (const auto& [name, change] : changes) {
    std::ofstream(file) << stored;
    // The floor to whole seconds lets a stamp written within the same second as now() still
    // compare greater or equal once parsed.
    const auto before = std::chrono::floor<std::chrono::seconds>(now()).time_since_epoch().count();
    const auto thread = change().value().at(0);
    // created_at keeps the stored 2020 stamp while updated_at moves, and the moved value is what a
    // later load reads.
    EXPECT_EQ(thread.created_at, stored_at) << name;
    EXPECT_GE(parse_sort_timestamp(thread.updated_at), before) << name << ": " << thread.updated_at;
    EXPECT_EQ(load_comment_threads(notes_, doc_).value().at(0).updated_at, thread.updated_at) << name;
  }
}

TEST_F(CommentThreads, ADamagedFileIsReportedAndNeverOverwritten) {
  const auto file = comment_file_path(root_, doc_);
  fs::create_directories(file.parent_path());
  const std::string damaged = R"([{"id":"t","runbookId":"r"}])";
  std::ofstream(file) << damaged;
  const auto loaded = load_comment_threads(notes_, doc_);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().text(), "missing field `anchorText` at line 1 column 27");
  // An edit on a file that does not load is refused, and the damaged text stays as it was.
  EXPECT_FALSE(add_comment_thread(notes_, doc_, {"x", {}, {}, {}}, "body", "a"));
  EXPECT_EQ(read_file_text(file).value(), damaged);
}

}  // namespace
}  // namespace tessak
