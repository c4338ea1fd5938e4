#include "notes/notes_folder_names.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "common/root_folder.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
namespace fs = std::filesystem;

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
  EXPECT_EQ(unique_child_path(folder, dir / "Note.md").value(), dir / "Note 2.md");
  touch("archive.tar.gz");
  EXPECT_EQ(unique_child_path(folder, dir / "archive.tar.gz").value(), dir / "archive.tar 1.gz");
  touch(".hidden");
  EXPECT_EQ(unique_child_path(folder, dir / ".hidden").value(), dir / ".hidden 1");
  fs::create_directory(dir / "New Folder");
  EXPECT_EQ(unique_child_path(folder, dir / "New Folder").value(), dir / "New Folder 1");
  // A dangling link is taken: writing through it would land where it points.
  fs::create_symlink(dir / "elsewhere.md", dir / "Link.md");
  EXPECT_EQ(unique_child_path(folder, dir / "Link.md").value(), dir / "Link 1.md");
}

TEST(UniqueDashedId, AppendsDashNumbers) {
  TempDir dir;
  const auto folder = open_root_as_given(dir.path()).value();
  EXPECT_EQ(unique_dashed_id(folder, "map", ".json").value(), "map");
  std::ofstream(dir / "map.json") << "";
  std::ofstream(dir / "map-1.json") << "";
  EXPECT_EQ(unique_dashed_id(folder, "map", ".json").value(), "map-2");
}

}  // namespace
}  // namespace tessak
