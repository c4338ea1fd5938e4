/*
 * Tests writing incoming Markdown notes into a notes root without overwriting local content.
 * write_note_with_conflict_copy writes a new note, leaves one that holds the same bytes, and
 * otherwise puts the content in a conflict copy named from the label and stamp;
 * write_plain_incoming_file_in does only the first two. The fixture's write helper folds each
 * outcome or error into one string, so every case is a single comparison. Further tests cover
 * refused paths, links that lead out of the root, and sanitize_name_part, which makes a label safe
 * for a file name.
 */
#include "notebook/incoming_note.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <set>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/unique_fd.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using testing::TempDir;

// Views the text's bytes in place, so the text must outlive the span.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class IncomingNote : public ::testing::Test {
 protected:
  TempDir dir_;
  // Canonical, so that paths the code resolves compare equal to root_ / name, as RefusedPaths
  // checks.
  std::filesystem::path root_ = std::filesystem::canonical(dir_.path());

  // Answers "action" or "action copy-path" on success and the error text on failure. The root is
  // opened as given on every call.
  std::string write(std::string_view path, std::string_view content, std::optional<std::string> stamp,
                    std::string_view label = "build-01") {
    auto outcome = write_note_with_conflict_copy(open_root_as_given(root_).value(), path, bytes(content), label, stamp);
    if (!outcome) return outcome.error().text();
    return outcome->action + (outcome->conflict_copy_path ? " " + *outcome->conflict_copy_path : "");
  }
  std::string read(std::string_view path) { return read_file_text(root_ / std::string(path)).value(); }
};

TEST_F(IncomingNote, WritesKeepsAndCopiesWithoutOverwriting) {
  const std::string stamp = "2026-01-02T05:06:07.891+00:00";
  EXPECT_EQ(write("ops/db.md", "one", stamp), "written");
  EXPECT_EQ(read("ops/db.md"), "one");

  struct stat before {};
  ::stat((root_ / "ops/db.md").c_str(), &before);
  // A leading slash names the same note, and the unchanged nanosecond modification time shows the
  // file was not written again.
  EXPECT_EQ(write("/ops/db.md", "one", stamp), "unchanged");
  struct stat after {};
  ::stat((root_ / "ops/db.md").c_str(), &after);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

  // The stamp's colons become dashes in the name, so 05:06:07.891+00:00 appears as
  // 05-06-07.891+00-00.
  const std::string first = "ops/db (conflict from build-01 at 2026-01-02T05-06-07.891+00-00).md";
  const std::string second = "ops/db (conflict from build-01 at 2026-01-02T05-06-07.891+00-00) (2).md";
  EXPECT_EQ(write("ops/db.md", "two", stamp), "conflict_copy " + first);
  // A third content finds the first copy's name taken by other bytes, so it gets (2). Writing
  // "two" again finds its copy already holding those bytes and reuses it, so no (3) is made.
  EXPECT_EQ(write("ops/db.md", "three", stamp), "conflict_copy " + second);
  EXPECT_EQ(write("ops/db.md", "two", stamp), "conflict_copy " + first);
  EXPECT_EQ(read("ops/db.md"), "one");
  EXPECT_EQ(read(first), "two");
  EXPECT_EQ(read(second), "three");
  EXPECT_FALSE(std::filesystem::exists(root_ / "ops/db (conflict from build-01 at 2026-01-02T05-06-07.891+00-00) (3).md"));
}

// A note or a copy that holds the content already is left as it is, not written again with the
// same bytes; and no temporary file stays behind in any case.
TEST_F(IncomingNote, WhatHoldsTheContentAlreadyIsNotWrittenAgain) {
  // A one-letter stamp keeps the copy's name short.
  const std::string stamp = "T";
  ASSERT_EQ(write("db.md", "one", stamp), "written");
  ASSERT_EQ(write("db.md", "two", stamp), "conflict_copy db (conflict from build-01 at T).md");
  // A file's inode and nanosecond time: rewriting the file changes the time, and replacing it by
  // rename changes the inode.
  const auto identity = [&](const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat((root_ / name).c_str(), &info), 0) << name;
    return std::pair{info.st_ino, info.st_mtim.tv_nsec};
  };
  const auto note = identity("db.md");
  const auto copy = identity("db (conflict from build-01 at T).md");
  EXPECT_EQ(write("db.md", "one", stamp), "unchanged");
  EXPECT_EQ(write("db.md", "two", stamp), "conflict_copy db (conflict from build-01 at T).md");
  EXPECT_EQ(identity("db.md"), note);
  EXPECT_EQ(identity("db (conflict from build-01 at T).md"), copy);
  // Only the note and its copy remain, so no temporary file was left behind.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root_)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"db.md", "db (conflict from build-01 at T).md"}));
}

// The pull's own way for a note in a folder it holds open: a free name is taken, the same bytes
// are left alone, anything else is left for write_note_with_conflict_copy.
TEST_F(IncomingNote, PlainWayTakesAFreeNameOrLeavesTheRest) {
  ASSERT_TRUE(write_file_atomic(root_ / "mine.md", "mine"));
  // A directory and a symlink under .md names, which the plain way must not write through.
  std::filesystem::create_directory(root_ / "folder.md");
  std::filesystem::create_symlink(root_ / "mine.md", root_ / "link.md");
  const UniqueFd folder(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Maps the nested result: an error in angle brackets, no outcome as "none" (the case left for
  // the conflict-copy way), and otherwise the action.
  const auto plain = [&](const std::string& name, std::string_view content) -> std::string {
    const auto outcome = write_plain_incoming_file_in(folder.get(), name, bytes(content), true, root_ / name);
    if (!outcome) return "<" + outcome.error().text() + ">";
    return *outcome ? (*outcome)->action : "none";
  };
  EXPECT_EQ(plain("new.md", "new"), "written");
  EXPECT_EQ(read("new.md"), "new");
  EXPECT_EQ(plain("mine.md", "mine"), "unchanged");
  // Different content for an existing note is declined here, not copied.
  EXPECT_EQ(plain("mine.md", "other"), "none");
  EXPECT_NE(plain("folder.md", "x"), "written");
  EXPECT_NE(plain("link.md", "x"), "written");
  EXPECT_EQ(read("mine.md"), "mine");
  EXPECT_TRUE(std::filesystem::is_symlink(root_ / "link.md"));
  // mine.md, folder.md, link.md and new.md make four entries, so nothing else was created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_), std::filesystem::directory_iterator()), 4);
}

TEST_F(IncomingNote, UpperCaseExtensionAndStampOfNow) {
  // With no stamp the current time is used, and the copy's name keeps the extension's case.
  EXPECT_EQ(write("A.MD", "one", std::nullopt), "written");
  // An empty label becomes "unknown", as sanitize_name_part turns empty text into "unknown".
  const auto copied = write("A.MD", "two", std::nullopt, "");
  EXPECT_TRUE(copied.starts_with("conflict_copy A (conflict from unknown at 20")) << copied;
  EXPECT_TRUE(copied.ends_with("Z).MD")) << copied;
}

TEST_F(IncomingNote, RefusedPaths) {
  // Dot segments and doubled or backslash separators are refused as paths. An empty name, another
  // extension, or /.md with no name before the extension are refused as not Markdown notes.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"../x.md", "invalid note path ../x.md"}, {"a//b.md", "invalid note path a//b.md"},
      {"./a.md", "invalid note path ./a.md"},   {"a\\..\\b.md", "invalid note path a\\..\\b.md"},
      {"", "conflict copies only apply to Markdown notes"},
      {"notes.txt", "conflict copies only apply to Markdown notes"},
      {"/.md", "conflict copies only apply to Markdown notes"},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(write(path, "x", std::nullopt), text) << path;
  EXPECT_EQ(resolve_note_path(root_, "").error().text(), "invalid note path ");
  // Surrounding spaces and a leading slash are dropped before the path is joined to the root.
  EXPECT_EQ(resolve_note_path(root_, " /a/b.md ").value(), root_ / "a/b.md");
  // None of the refused cases created anything.
  EXPECT_TRUE(std::filesystem::is_empty(root_));
}

TEST_F(IncomingNote, NeverWritesThroughALinkOutOfTheRoot) {
  TempDir outside;
  // A linked directory, a dangling link and a link to an existing outside file are each refused,
  // and the outside file keeps its content.
  std::filesystem::create_directory_symlink(outside.path(), root_ / "out");
  EXPECT_EQ(write("out/x.md", "x", std::nullopt), "notebook path is outside the notes root");
  std::filesystem::create_symlink(outside / "y.md", root_ / "y.md");
  EXPECT_EQ(write("y.md", "x", std::nullopt), "notebook path is outside the notes root");
  ASSERT_TRUE(write_file_atomic(outside / "z.md", "mine"));
  std::filesystem::create_symlink(outside / "z.md", root_ / "z.md");
  EXPECT_EQ(write("z.md", "x", std::nullopt), "notebook path is outside the notes root");
  EXPECT_EQ(read_file_text(outside / "z.md").value(), "mine");
  std::filesystem::remove(outside / "z.md");
  // Once z.md is gone the outside folder is empty, so no write created x.md or y.md there.
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
}

TEST(SanitizeNamePart, ReplacesUnsafeCharactersAndTrims) {
  // Spaces are trimmed and each unsafe or control character becomes one dash, so " :: " gives "--"
  // and blank text gives "unknown". The DEL literal is split so that the \x7f escape does not take
  // the following c as another hex digit. Non-ASCII letters and inner spaces are kept.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" :: ", "--"},
      {"   ", "unknown"},
      {"", "unknown"},
      {"a/b\\c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i"},
      {"tab\there", "tab-here"},
      {"del\x7f" "c1\xc2\x85" "ok", "del-c1-ok"},
      {"Ünïcødé 東京", "Ünïcødé 東京"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(sanitize_name_part(text), expected) << text;
}

}  // namespace
}  // namespace tessak
