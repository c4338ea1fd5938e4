#include "notebook/incoming_note.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using testing::TempDir;

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class IncomingNote : public ::testing::Test {
 protected:
  TempDir dir_;
  std::filesystem::path root_ = std::filesystem::canonical(dir_.path());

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
  EXPECT_EQ(write("/ops/db.md", "one", stamp), "unchanged");
  struct stat after {};
  ::stat((root_ / "ops/db.md").c_str(), &after);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

  const std::string first = "ops/db (conflict from build-01 at 2026-01-02T05-06-07.891+00-00).md";
  const std::string second = "ops/db (conflict from build-01 at 2026-01-02T05-06-07.891+00-00) (2).md";
  EXPECT_EQ(write("ops/db.md", "two", stamp), "conflict_copy " + first);
  EXPECT_EQ(write("ops/db.md", "three", stamp), "conflict_copy " + second);
  EXPECT_EQ(write("ops/db.md", "two", stamp), "conflict_copy " + first);
  EXPECT_EQ(read("ops/db.md"), "one");
  EXPECT_EQ(read(first), "two");
  EXPECT_EQ(read(second), "three");
  EXPECT_FALSE(std::filesystem::exists(root_ / "ops/db (conflict from build-01 at 2026-01-02T05-06-07.891+00-00) (3).md"));
}

TEST_F(IncomingNote, UpperCaseExtensionAndStampOfNow) {
  EXPECT_EQ(write("A.MD", "one", std::nullopt), "written");
  const auto copied = write("A.MD", "two", std::nullopt, "");
  EXPECT_TRUE(copied.starts_with("conflict_copy A (conflict from unknown at 20")) << copied;
  EXPECT_TRUE(copied.ends_with("Z).MD")) << copied;
}

TEST_F(IncomingNote, RefusedPaths) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"../x.md", "invalid note path ../x.md"}, {"a//b.md", "invalid note path a//b.md"},
      {"./a.md", "invalid note path ./a.md"},   {"a\\..\\b.md", "invalid note path a\\..\\b.md"},
      {"", "conflict copies only apply to Markdown notes"},
      {"notes.txt", "conflict copies only apply to Markdown notes"},
      {"/.md", "conflict copies only apply to Markdown notes"},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(write(path, "x", std::nullopt), text) << path;
  EXPECT_EQ(resolve_note_path(root_, "").error().text(), "invalid note path ");
  EXPECT_EQ(resolve_note_path(root_, " /a/b.md ").value(), root_ / "a/b.md");
  EXPECT_TRUE(std::filesystem::is_empty(root_));
}

TEST_F(IncomingNote, NeverWritesThroughALinkOutOfTheRoot) {
  TempDir outside;
  std::filesystem::create_directory_symlink(outside.path(), root_ / "out");
  EXPECT_EQ(write("out/x.md", "x", std::nullopt), "notebook path is outside the notes root");
  std::filesystem::create_symlink(outside / "y.md", root_ / "y.md");
  EXPECT_EQ(write("y.md", "x", std::nullopt), "notebook path is outside the notes root");
  ASSERT_TRUE(write_file_atomic(outside / "z.md", "mine"));
  std::filesystem::create_symlink(outside / "z.md", root_ / "z.md");
  EXPECT_EQ(write("z.md", "x", std::nullopt), "notebook path is outside the notes root");
  EXPECT_EQ(read_file_text(outside / "z.md").value(), "mine");
  std::filesystem::remove(outside / "z.md");
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
}

TEST(SanitizeNamePart, ReplacesUnsafeCharactersAndTrims) {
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
