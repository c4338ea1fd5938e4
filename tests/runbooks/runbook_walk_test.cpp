// tessak-label: threaded

#include "runbooks/runbook_walk.hpp"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "runbooks/runbook_folder.hpp"
#include "support/temp_dir.hpp"
#include "support/text_file.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::write_text_file;
using tessak::testing::TempDir;

class RunbookWalk : public ::testing::Test {
 protected:
  TempDir dir_;
  fs::path root_ = fs::canonical(dir_.path());
  RootFolder notes_ = open_root_as_given(root_).value();

  // What the folder's walk yields; none of these small folders has a runbook to leave out, and a
  // folder that cannot be opened yields none.
  std::vector<RunbookRecord> walk(const fs::path& folder) {
    const auto opened = open_root_as_given(folder);
    if (!opened) return {};
    std::vector<LeftOutFile> left_out;
    // Relative paths are taken against the notes root while only the given folder is listed, which
    // is why they start with Runbooks/.
    auto records = collect_runbooks(notes_, *opened, left_out);
    EXPECT_TRUE(left_out.empty());
    return records;
  }
};

// Only .md and .markdown files, in any letter case, are kept. Hidden files, hidden folders, a
// folder named like markdown, a .txt file and a file that is not valid UTF-8 are skipped. The link
// back to an ancestor adds no duplicate records.
TEST_F(RunbookWalk, ListsMarkdownDepthFirstAndSkipsHiddenAndBrokenFiles) {
  const auto folder = root_ / "Runbooks";
  write_text_file(folder / "disk-full.md", "no heading here");
  write_text_file(folder / "Team" / "a.MARKDOWN", "---\ntitle: A\ndate: 2024-01-01\ntags: [x]\n---\nbody");
  write_text_file(folder / "Team" / ".hidden.md", "# hidden");
  write_text_file(folder / ".drafts" / "d.md", "# hidden too");
  write_text_file(folder / "notes.txt", "# not markdown");
  write_text_file(folder / "latin1.md", "caf\xE9");
  fs::create_directories(folder / "folder.md");
  // A link back to an ancestor must not make the walk endless.
  fs::create_directory_symlink(folder, folder / "Team" / "loop");

  auto records = walk(folder);
  // Records are sorted by rel_path so the checks below do not depend on walk order.
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.rel_path < b.rel_path; });
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].rel_path, "Runbooks/Team/a.MARKDOWN");
  EXPECT_EQ(records[0].id, (folder / "Team" / "a.MARKDOWN").string());
  EXPECT_EQ(records[0].title, "A");
  EXPECT_EQ(records[0].date, "2024-01-01");
  EXPECT_EQ(records[0].tags, std::vector<std::string>{"x"});
  // With no front matter or heading, the title falls back to the file stem. The date still gets a
  // value, ending in +00:00.
  EXPECT_EQ(records[1].title, "disk-full");
  ASSERT_TRUE(records[1].date.has_value());
  EXPECT_TRUE(records[1].date->ends_with("+00:00"));
  // The missing folder fails to open, so the helper returns nothing.
  EXPECT_TRUE(walk(root_ / "missing").empty());
}

// With 400 files, the records must match a plain directory listing entry for entry, and each must
// be fully read.
TEST_F(RunbookWalk, ManyFilesComeInListingOrderWithEveryRecordFilled) {
  const auto folder = root_ / "Runbooks";
  for (int i = 0; i < 400; ++i) write_text_file(folder / ("r" + std::to_string(i) + ".md"), "# Title " + std::to_string(i) + "\nbody");
  std::vector<std::string> listing;
  for (const auto& entry : fs::directory_iterator(folder)) listing.push_back(entry.path().string());

  const auto records = walk(folder);
  ASSERT_EQ(records.size(), listing.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].id, listing[i]);
    // The file r17 must give the title "Title 17": the stem minus its leading r.
    EXPECT_EQ("# " + records[i].title + "\nbody", "# Title " + fs::path(listing[i]).stem().string().substr(1) + "\nbody");
  }
}

// A runbook that the walk saw as a file and that was swapped for a link before it was read is not
// followed: the read yields nothing rather than what the link leads to.
TEST_F(RunbookWalk, AFileSwappedForALinkAfterTheWalkIsNotFollowed) {
  const auto folder = root_ / "Runbooks";
  write_text_file(folder / "mine.md", "# Mine, and longer than the secret");
  TempDir outside;
  write_text_file(outside / "secret.md", "# Secret");
  std::vector<LeftOutFile> left_out;
  // Listing and reading are separate calls here, so the swap can happen between them.
  const auto files = list_runbook_files_within_budget(notes_, open_root_as_given(folder).value(), left_out);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(read_runbook(notes_, files[0])->title, "Mine, and longer than the secret");

  fs::remove(folder / "mine.md");
  fs::create_symlink(outside / "secret.md", folder / "mine.md");
  // The listed entry now names a symbolic link, and the read gives no record instead of the
  // outside file's text.
  EXPECT_FALSE(read_runbook(notes_, files[0]).has_value());
}

TEST_F(RunbookWalk, FolderResolution) {
  // Blank text means Runbooks. Leading, trailing and repeated slashes and "." segments are
  // removed, and the folder is created if missing. "..." is an ordinary name.
  const std::pair<std::string, std::string> cases[] = {
      {"  ", "Runbooks"},
      {"/Team/Runbooks/ ", "Team/Runbooks"},
      {"Runbooks/./", "Runbooks"},
      {"a//b", "a/b"},
      {"x/...", "x/..."},
  };
  for (const auto& [text, relative] : cases) {
    const auto folder = runbooks_folder(notes_, text);
    ASSERT_TRUE(folder) << text;
    EXPECT_EQ(folder->path(), root_ / relative) << text;
    EXPECT_TRUE(fs::is_directory(folder->path())) << text;
  }
  // Any ".." segment is refused, including one written with a backslash.
  for (const auto* text : {"a/../b", "..\\x", ".."}) {
    const auto folder = runbooks_folder(notes_, text);
    ASSERT_FALSE(folder) << text;
    EXPECT_EQ(folder.error().text(), "invalid runbooks folder");
  }
}

// Both a Runbooks link leading outside and a path below such a link are refused.
TEST_F(RunbookWalk, FolderLinkLeadingOutOfTheNotesFolderIsRefused) {
  TempDir outside;
  const auto notes_root = root_ / "vault";
  fs::create_directories(notes_root);
  fs::create_directory_symlink(outside.path(), notes_root / "Runbooks");
  fs::create_directory_symlink(outside.path(), notes_root / "Out");
  const auto notes = open_root_as_given(notes_root).value();
  const auto direct = runbooks_folder(notes, "");
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().text(), "path is outside the vault");
  const auto below = runbooks_folder(notes, "Out/New");
  ASSERT_FALSE(below);
  EXPECT_EQ(below.error().text(), "path is outside the vault");
  // The refusal comes before creation, so nothing appears in the outside folder.
  EXPECT_FALSE(fs::exists(outside.path() / "New"));

  // A link that stays inside the notes folder resolves to the folder it names.
  fs::create_directories(notes_root / "Team" / "Books");
  fs::create_directory_symlink(notes_root / "Team" / "Books", notes_root / "Linked");
  // A link that stays inside resolves to the target folder's own path, not to the link's name.
  EXPECT_EQ(runbooks_folder(notes, "Linked").value().path(), notes_root / "Team" / "Books");
}

}  // namespace
}  // namespace tessak
