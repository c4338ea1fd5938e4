/*
 * Tests runbook files in a temporary notes folder that holds a Runbooks subfolder. They cover
 * turning titles into slugs, creating a starter file under the first free name, reading front
 * matter into a document, and deleting a file along with its comment threads. The fixture opens
 * two roots. Creation works on the runbooks root, while reading and deletion take the notes root,
 * so relative paths come out as Runbooks/x.md.
 */
#include "runbooks/runbook_files.hpp"

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "common/files.hpp"
#include "runbooks/comment_threads.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::TempDir;

class RunbookFiles : public ::testing::Test {
 protected:
  TempDir dir_;
  // Members initialise in declaration order, so the temp folder exists before it is canonicalised
  // and before runbooks_ creates and opens the subfolder. Canonical paths let the expected paths
  // built from root_ compare equal to the ones returned.
  fs::path root_ = fs::canonical(dir_.path());
  fs::path folder_ = root_ / "Runbooks";
  RootFolder notes_ = open_root_as_given(root_).value();
  RootFolder runbooks_ = [this] {
    fs::create_directories(folder_);
    return open_root_as_given(folder_).value();
  }();
};

// Lower-case ASCII letters and digits are kept, every other run of bytes becomes one hyphen, and
// hyphens are trimmed from both ends. A title with no ASCII letters or digits gives an empty slug.
TEST_F(RunbookFiles, SlugsOfTitles) {
  const std::pair<std::string, std::string> cases[] = {
      {"Nginx 502: upstream / timeout!", "nginx-502-upstream-timeout"},
      {"--a--b--", "a-b"},
      {"\xC3\x9Cn\xC3\xAF" "code Stra\xC3\x9F" "e", "n-code-stra-e"},
      {"\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA", ""},
  };
  for (const auto& [title, slug] : cases) EXPECT_EQ(runbook_slug(title), slug) << title;
}

TEST_F(RunbookFiles, CreateWritesTheStarterTextUnderAFreeName) {
  // The surrounding spaces of the title are trimmed before it goes into the front matter and the
  // heading. The date only has to match the YYYY-MM-DD pattern.
  const auto first = create_runbook_file(runbooks_, "  Nginx 502: upstream / timeout!  ").value();
  EXPECT_EQ(first, folder_ / "nginx-502-upstream-timeout.md");
  const auto text = read_file_text(first).value();
  EXPECT_TRUE(std::regex_match(text, std::regex("---\ntitle: Nginx 502: upstream / timeout!\ndate: \\d{4}-\\d{2}-\\d{2}\n"
                                                "tags: \\[\\]\n---\n\n# Nginx 502: upstream / timeout!\n\n## Problem\n\n\n"
                                                "## What helped\n\n")))
      << text;
  // A different title with the same slug lands on the -1 suffix.
  EXPECT_EQ(create_runbook_file(runbooks_, "Nginx 502 upstream timeout").value(), folder_ / "nginx-502-upstream-timeout-1.md");
  // A dangling link or a folder holds the name as well.
  fs::create_symlink(root_ / "gone", folder_ / "untitled-runbook.md");
  fs::create_directories(folder_ / "untitled-runbook-1.md");
  // A blank title falls back to the untitled name and title. With -0 held by the link and -1 by
  // the folder, the first free name is -2.
  const auto untitled = create_runbook_file(runbooks_, " ").value();
  EXPECT_EQ(untitled, folder_ / "untitled-runbook-2.md");
  EXPECT_TRUE(read_file_text(untitled).value().starts_with("---\ntitle: Untitled runbook\n"));
  // Creating beside the dangling link must not write through it to its target.
  EXPECT_FALSE(fs::exists(root_ / "gone"));
  // When the slug is empty, the name is built from digits of the current date and time instead.
  const auto cyrillic = create_runbook_file(runbooks_, "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA").value();
  EXPECT_TRUE(std::regex_match(cyrillic.filename().string(), std::regex("runbook-\\d{8}-\\d{6}\\.md")));
}

TEST_F(RunbookFiles, ReadSettlesTitleDateAndTags) {
  // The blank quoted title in the front matter is treated as missing.
  std::ofstream(folder_ / "x.md") << "---\ntitle: \" \"\ntags: [a]\n---\n## Heading\ntext";
  const auto document = read_runbook_document(notes_, folder_ / "x.md").value();
  EXPECT_EQ(document.id, (folder_ / "x.md").string());
  EXPECT_EQ(document.rel_path, "Runbooks/x.md");
  // A missing title falls back to the first heading, even at level two. A date is filled in
  // although the file gives none, and content keeps the front matter verbatim.
  EXPECT_EQ(document.title, "Heading");
  EXPECT_TRUE(document.date.has_value());
  EXPECT_EQ(document.tags, std::vector<std::string>{"a"});
  EXPECT_EQ(document.content, "---\ntitle: \" \"\ntags: [a]\n---\n## Heading\ntext");

  // Bytes that are not valid UTF-8 make the read fail with an io error instead of producing a
  // document.
  std::ofstream(folder_ / "bad.md") << "caf\xE9";
  EXPECT_EQ(read_runbook_document(notes_, folder_ / "bad.md").error().text(), "io error: stream did not contain valid UTF-8");
}

TEST_F(RunbookFiles, DeleteRemovesTheFileAndItsThreads) {
  const auto path = folder_ / "x.md";
  std::ofstream(path) << "x";
  // A thread is added first so that a comment file exists under the notes root to be removed.
  ASSERT_TRUE(add_comment_thread(notes_, path, {"a", {}, {}, {}}, "b", "c"));
  ASSERT_TRUE(fs::exists(comment_file_path(root_, path)));
  EXPECT_TRUE(delete_runbook_file(notes_, path).value());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(comment_file_path(root_, path)));
  // A second delete finds nothing and answers false rather than failing.
  EXPECT_FALSE(delete_runbook_file(notes_, path).value());
  // A folder is refused: the answer is false and the folder stays.
  EXPECT_FALSE(delete_runbook_file(notes_, folder_).value());
  EXPECT_TRUE(fs::exists(folder_));
}

}  // namespace
}  // namespace tessak
