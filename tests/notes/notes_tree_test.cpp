// The notes folder tree's answer text, pinned byte for byte: order, escapes, names that are not
// UTF-8, links, files that are no notes, and file times of every precision.
#include "notes/notes_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "common/json/compact_text.hpp"
#include "common/json/write.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

using tessak::testing::TempDir;
namespace fs = std::filesystem;

void set_modified(const fs::path& path, std::int64_t seconds, long nanos) {
  const timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The entries' JSON, written out by hand; `name` and `path` are JSON text already.
std::string folder_json(const std::string& name, const std::string& path, const std::string& children) {
  return R"({"name":")" + name + R"(","path":")" + path + R"(","isDir":true,"children":[)" + children +
         R"(],"modified":null})";
}
std::string note_json(const std::string& name, const std::string& path, const std::string& modified) {
  return R"({"name":")" + name + R"(","path":")" + path + R"(","isDir":false,"children":[],"modified":)" +
         (modified.empty() ? "null" : "\"" + modified + "\"") + "}";
}

TEST(NotesTree, TheAnswerTextIsPinnedByteForByte) {
  TempDir dir;
  fs::create_directories(dir / "vault");
  fs::create_directories(dir / "outside");
  const fs::path notes_root = fs::canonical(dir / "vault");
  const std::string V = notes_root.string();
  const auto file = [&](const fs::path& path, std::int64_t seconds, long nanos) {
    std::ofstream(path) << "x";
    set_modified(path, seconds, nanos);
  };
  std::ofstream(dir / "outside" / "x.md") << "outside";

  fs::create_directories(notes_root / "A");
  fs::create_directories(notes_root / "b" / "inner");
  fs::create_directories(notes_root / "folder.md");
  fs::create_directories(notes_root / ".tessak" / "graphs");
  file(notes_root / "b" / "z.MARKDOWN", 1'700'000'000, 123'456'789);
  file(notes_root / "b" / ".hidden.md", 1'700'000'000, 0);
  file(notes_root / "c.md", 1'700'000'000, 0);
  file(notes_root / "B.md", 1'700'000'000, 500'000'000);
  file(notes_root / "image.png", 1'700'000'000, 0);
  file(notes_root / "q\"\\\t\x01.md", 1'700'000'000, 0);
  file(notes_root / "bad\xff.md", 1'700'000'000, 0);
  file(notes_root / "\xC3\x84rger.md", 1'700'000'000, 0);
  // 2300-01-01, after the last time the program's nanosecond clock holds.
  file(notes_root / "far.md", 10'413'792'000, 0);
  ASSERT_EQ(::mkfifo((notes_root / "pipe.md").c_str(), 0600), 0);
  set_modified(notes_root / "pipe.md", 1'700'000'000, 0);
  fs::create_directory_symlink(dir / "outside", notes_root / "link-dir");
  fs::create_symlink(dir / "outside" / "x.md", notes_root / "link.md");
  set_modified(notes_root / "link.md", 1'600'000'000, 120'000);

  const std::string at = "2023-11-14T22:13:20+00:00";
  const std::string expected =
      "[" + folder_json("A", V + "/A", "") + "," +
      folder_json("b", V + "/b",
                  folder_json("inner", V + "/b/inner", "") + "," +
                      note_json("z.MARKDOWN", V + "/b/z.MARKDOWN", "2023-11-14T22:13:20.123456789+00:00")) +
      "," + folder_json("folder.md", V + "/folder.md", "") + "," +
      note_json("B.md", V + "/B.md", "2023-11-14T22:13:20.500+00:00") + "," +
      note_json("bad\xEF\xBF\xBD.md", V + "/bad\xEF\xBF\xBD.md", at) + "," + note_json("c.md", V + "/c.md", at) + "," +
      note_json("far.md", V + "/far.md", "") + "," +
      note_json("link.md", V + "/link.md", "2020-09-13T12:26:40.000120+00:00") + "," +
      note_json("pipe.md", V + "/pipe.md", at) + "," +
      note_json(R"(q\"\\\t\u0001.md)", V + R"(/q\"\\\t\u0001.md)", at) + "," +
      note_json("\xC3\x84rger.md", V + "/\xC3\x84rger.md", at) + "]";

  const auto tree = walk_notes_tree(open_root_as_given(notes_root).value());
  ASSERT_TRUE(tree) << tree.error().text();
  EXPECT_EQ(json::compact_text(*tree, compact_text_size_hint(*tree)).text, expected);
  EXPECT_EQ(json::to_compact(json::write(*tree)), expected);
}

// Answered by walked_as_nobody when others cannot reach the notes folder at all.
constexpr const char* kUnreachable = "unreachable";

// The walk's answer, or its error text, as a user without any right of its own on the notes folder
// (others' permission bits only) sees it: run in a child that gives up root.
std::string walked_as_nobody(const fs::path& notes_root) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    // Opened as that user, as the command would open it.
    const auto tree = [&]() -> Result<std::vector<NoteEntry>> {
      return walk_notes_tree(TRY(open_root_as_given(notes_root)));
    }();
    const bool reachable = ::access(notes_root.c_str(), R_OK | X_OK) == 0;
    const std::string text =
        !reachable ? kUnreachable : tree ? json::compact_text(*tree).text : "error: " + tree.error().text();
    const bool written = ::write(pipe_fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

TEST(NotesTree, EntriesThatCannotBeLookedAtArePassedOverAndAFolderThatCannotBeOpenedFailsTheTree) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can walk as another user";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const fs::path notes_root = dir / "vault";
  fs::create_directories(notes_root / "locked" / "inner");
  std::ofstream(notes_root / "locked" / "hidden-by-rights.md") << "x";
  std::ofstream(notes_root / "seen.md") << "x";
  // Others may list `locked` but not look at what is in it.
  fs::permissions(notes_root / "locked", fs::perms::owner_all | fs::perms::others_read);
  const std::string V = notes_root.string();
  const std::string answer = walked_as_nobody(notes_root);
  if (answer == kUnreachable) GTEST_SKIP() << "others cannot reach the temporary folder";
  EXPECT_TRUE(answer.starts_with("[" + folder_json("locked", V + "/locked", "") + R"(,{"name":"seen.md")"))
      << answer;

  // Others may look at `closed` but not open it.
  fs::create_directories(notes_root / "closed");
  fs::permissions(notes_root / "closed", fs::perms::owner_all);
  EXPECT_EQ(walked_as_nobody(notes_root), "error: io error: Permission denied (os error 13)");
}

}  // namespace
}  // namespace tessak
