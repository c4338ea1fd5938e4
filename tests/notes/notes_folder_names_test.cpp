/*
 * Pins the notes folder's naming rules: which paths count as Markdown notes, how unique_child_path
 * numbers a taken name, and how write_at_free_dashed_name picks the first free dash-numbered name
 * and writes there. Each test makes a fresh temporary folder, opens it with open_root_as_given,
 * and passes that root to the calls. Names are then judged inside it, and in both naming calls a
 * dangling link counts as taken.
 */
#include "notes/notes_folder_names.hpp"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "common/root_folder.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
namespace fs = std::filesystem;

// Only the extension of the last component counts. A trailing slash still leaves notes.md a note,
// a name that is only .md is not one, and a Markdown-named directory earlier in the path does not
// make its child a note.
TEST(IsMarkdownPath, ExtensionMdOrMarkdownInAnyCase) {
  const struct {
    const char* path;
    bool markdown;
  } cases[] = {
      {"A.MD", true},          {"/v/b.Markdown", true}, {"c.mdx", false},    {"README", false},
      {".md", false},          {"x/.hidden.md", true},  {"notes.md/", true}, {"a.md.txt", false},
      {"dir.md/child", false}, {"..", false},           {"x.\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_markdown_path(c.path), c.markdown) << c.path;
}

TEST(UniqueChildPath, NumbersTakenNamesBeforeTheExtension) {
  TempDir dir;
  const auto folder = open_root_as_given(dir.path()).value();
  const auto touch = [&](const std::string& name) { std::ofstream(dir / name) << ""; };
  EXPECT_EQ(unique_child_path(folder, dir / "Free.md").value(), dir / "Free.md");
  touch("Note.md");
  touch("Note 1.md");
  // With Note.md and Note 1.md both taken, numbering goes on to the first free number, 2.
  EXPECT_EQ(unique_child_path(folder, dir / "Note.md").value(), dir / "Note 2.md");
  touch("archive.tar.gz");
  // Only the last extension is kept apart, so archive.tar.gz becomes archive.tar 1.gz.
  EXPECT_EQ(unique_child_path(folder, dir / "archive.tar.gz").value(), dir / "archive.tar 1.gz");
  touch(".hidden");
  // The number goes at the end of .hidden, so a leading dot is not read as the start of an
  // extension.
  EXPECT_EQ(unique_child_path(folder, dir / ".hidden").value(), dir / ".hidden 1");
  fs::create_directory(dir / "New Folder");
  EXPECT_EQ(unique_child_path(folder, dir / "New Folder").value(), dir / "New Folder 1");
  // A dangling link is taken: writing through it would land where it points.
  fs::create_symlink(dir / "elsewhere.md", dir / "Link.md");
  EXPECT_EQ(unique_child_path(folder, dir / "Link.md").value(), dir / "Link 1.md");
}

TEST(WriteAtFreeDashedName, AppendsDashNumbersAndLeavesWhatIsThere) {
  TempDir dir;
  const auto folder = open_root_as_given(dir.path()).value();
  EXPECT_EQ(write_at_free_dashed_name(folder, "map", ".json", "first").value(), dir / "map.json");
  std::ofstream(dir / "map-1.json") << "theirs";
  // A dangling link is taken: writing through it would land where it points.
  fs::create_symlink(dir / "elsewhere.json", dir / "map-2.json");
  // map.json and map-1.json exist and map-2.json is a dangling link, so the first free name is
  // map-3.json. 0640 is the mode given to the new file, checked below.
  EXPECT_EQ(write_at_free_dashed_name(folder, "map", ".json", "second", 0640).value(), dir / "map-3.json");
  EXPECT_EQ(read_file_text(dir / "map.json").value(), "first");
  EXPECT_EQ(read_file_text(dir / "map-1.json").value(), "theirs");
  EXPECT_EQ(read_file_text(dir / "map-3.json").value(), "second");
  EXPECT_FALSE(fs::exists(dir / "elsewhere.json"));
  EXPECT_EQ(fs::status(dir / "map-3.json").permissions(), fs::perms(0640));
  // Nothing but the four entries: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

}  // namespace
}  // namespace tessak
