/*
 * Tests guard_notes_path and guard_runbook_path against a real notes folder built in SetUp. The
 * folder sits beside a sibling whose name begins with the same text, and it holds links that lead
 * inside, outside, nowhere and round in a loop. The guard answers either with a path inside the
 * folder, its links and dot-dot steps resolved, or with an error text. guarded folds both into one
 * string, so a single table of cases can pin each answer. trim_path_separators is checked on its
 * own.
 */
#include "notes/path_guard.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "workspace/notes_root.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
namespace fs = std::filesystem;

// A notes folder next to a sibling whose name shares its prefix, with links in and out.
class PathGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "vault" / "sub");
    fs::create_directories(dir_ / "vault-other");
    fs::create_directories(dir_ / "outside");
    std::ofstream(dir_ / "vault" / "sub" / "a.md") << "a";
    std::ofstream(dir_ / "outside" / "secret.md") << "s";
    // Canonical, so the expected paths below match what the guard returns even when the temporary
    // folder's own path runs through a link.
    notes_folder = fs::canonical(dir_ / "vault");
    fs::create_symlink(dir_ / "outside", notes_folder / "to-outside");
    fs::create_symlink(dir_ / "outside" / "missing.md", notes_folder / "dangling-out.md");
    // Dangling but pointing inside: the guard resolves it to sub/later.md, which does not exist
    // yet.
    fs::create_symlink(notes_folder / "sub" / "later.md", notes_folder / "dangling-in.md");
    fs::create_symlink("sub", notes_folder / "to-sub");
    // loop-a and loop-b point at each other, so resolving either never ends; the guard reports the
    // operating system's error for too many levels of links.
    fs::create_symlink(notes_folder / "loop-b", notes_folder / "loop-a");
    fs::create_symlink(notes_folder / "loop-a", notes_folder / "loop-b");
  }

  // The notes folder as a command holds it, opened.
  RootFolder notes() const { return open_root_as_given(notes_folder).value(); }

  // Opens the root afresh for each call, so no open state carries over from one case to the next.
  std::string guarded(const std::string& path) {
    auto result = guard_notes_path(notes(), path);
    return result ? result->string() : "error: " + result.error().text();
  }

  TempDir dir_;
  fs::path notes_folder;
};

// The vault-other cases catch a plain string-prefix comparison, since v is a prefix of the
// sibling's path although the sibling lies outside. A missing parent gives an io error, while a
// dot-dot step after a missing name is an invalid path.
TEST_F(PathGuard, KeepsEveryPathInsideTheNotesFolder) {
  const std::string v = notes_folder.string();
  const std::string d = fs::canonical(dir_.path()).string();
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {v, v},
      {v + "/sub/a.md", v + "/sub/a.md"},
      {v + "/sub/new.md", v + "/sub/new.md"},
      {v + "/sub/../sub/a.md", v + "/sub/a.md"},
      {v + "/to-sub/a.md", v + "/sub/a.md"},
      {v + "/dangling-in.md", v + "/sub/later.md"},
      {v + "/..", "error: path is outside the notes vault"},
      {v + "/sub/../../outside/secret.md", "error: path is outside the notes vault"},
      {v + "/../vault-other", "error: path is outside the notes vault"},
      {d + "/vault-other/new.md", "error: path is outside the notes vault"},
      {"/etc/hostname", "error: path is outside the notes vault"},
      {v + "/to-outside/secret.md", "error: path is outside the notes vault"},
      {v + "/to-outside/new.md", "error: path is outside the notes vault"},
      {v + "/dangling-out.md", "error: path is outside the notes vault"},
      {v + "/missing/new.md", "error: io error: No such file or directory (os error 2)"},
      {v + "/loop-a", "error: io error: Too many levels of symbolic links (os error 40)"},
      {"/", "error: path is outside the notes vault"},
      {v + "/sub/nowhere/..", "error: invalid path"},
  };
  for (const auto& c : cases) EXPECT_EQ(guarded(c.path), c.expected) << c.path;
}

// The runbook guard refuses with its own text, naming the vault rather than the notes vault, and
// resolves a path inside the folder the same way.
TEST_F(PathGuard, RunbookPathsHaveTheirOwnRefusal) {
  EXPECT_EQ(guard_runbook_path(notes(), (dir_ / "outside" / "secret.md").string()).error().text(),
            "path is outside the vault");
  EXPECT_EQ(guard_runbook_path(notes(), (notes_folder / "missing" / "..").string()).error().text(), "invalid path");
  EXPECT_EQ(guard_runbook_path(notes(), (notes_folder / "sub" / "a.md").string()).value(), notes_folder / "sub" / "a.md");
}

// Both kinds of slash are trimmed at either end while the inner ones stay, and a string of nothing
// but slashes becomes empty.
TEST(TrimPathSeparators, TrimsOnlyTheEnds) {
  EXPECT_EQ(trim_path_separators("/\\a/b\\c//"), "a/b\\c");
  EXPECT_EQ(trim_path_separators("///"), "");
}

}  // namespace
}  // namespace tessak
