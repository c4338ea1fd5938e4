/*
 * Tests the operations that act only below a root folder, given a relative path. Each component on
 * the way is opened without following links, so a link anywhere is refused with an error naming
 * it, and nothing outside the root is read, written or removed. The fixture builds root/a/b and an
 * outside tree whose files later checks read back unchanged. Further cases cover invalid paths,
 * refusal to replace, the modes a write gives, work through an already-opened folder, and opening
 * sub-folders one at a time.
 */
#include "common/rooted_files.hpp"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/files.hpp"
#include "support/temp_dir.hpp"

namespace tessak {
namespace {

namespace fs = std::filesystem;
using tessak::testing::TempDir;

class RootedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "a" / "b");
    fs::create_directories(outside_ / "b");
    // Both outside files hold "outside", so any write that escaped the root would show up as
    // changed text.
    std::ofstream(outside_ / "b" / "secret.txt") << "outside";
    std::ofstream(outside_ / "target.txt") << "outside";
  }
  std::string refusal(const fs::path& link) const {
    // The refusal names the link by its full path under root_, so refusal("a/b") also matches a
    // refusal met partway along a longer path such as a/b/secret.txt.
    return "io error: refusing to follow the symbolic link " + (root_ / link).string();
  }
  // Success becomes "ok" so that a comparison with an expected error text shows a readable
  // difference either way.
  static std::string error_of(const Status& status) { return status ? "ok" : status.error().text(); }
  template <class T>
  static std::string error_of(const Result<T>& result) {
    return result ? "ok" : result.error().text();
  }

  TempDir dir_;
  // root_ and outside_ are built from dir_, which is declared first because members initialize in
  // declaration order.
  fs::path root_ = dir_ / "root";
  fs::path outside_ = dir_ / "outside";
};

TEST_F(RootedFiles, WritesReadsListsAndRemovesBelowTheRoot) {
  // The missing folders new and deep on the way are made by the write.
  ASSERT_TRUE(write_file_below(root_, "a/new/deep/file.json", "{}"));
  EXPECT_EQ(read_file_below(root_, "a/new/deep/file.json").value(), "{}");
  // A missing file, like the missing listed folder below, is an empty optional rather than an
  // error.
  EXPECT_EQ(read_file_below(root_, "a/missing/file.json").value(), std::nullopt);
  EXPECT_EQ(list_below(root_, "a/nowhere").value(), std::nullopt);
  const auto listed = list_below(root_, "a/new").value().value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "deep");
  EXPECT_EQ(listed[0].type, RootedEntryType::Folder);
  ASSERT_TRUE(remove_below(root_, "a/new"));
  EXPECT_FALSE(fs::exists(root_ / "a" / "new"));
  // Removing what is already gone still succeeds.
  EXPECT_TRUE(remove_below(root_, "a/new"));
  // An absolute path, a climb out with '..', '.' alone and a '.' component are each refused as
  // invalid.
  for (const char* bad : {"/etc/passwd", "a/../../outside/target.txt", ".", "a/./b"}) {
    EXPECT_TRUE(error_of(write_file_below(root_, bad, "x")).starts_with("io error: invalid path below the workspace"))
        << bad;
  }
}

TEST_F(RootedFiles, ALinkOnTheWayIsRefusedForEveryOperation) {
  fs::remove_all(root_ / "a" / "b");
  // With a/b now a link to the outside, every operation meets it at the same component, so each
  // refusal names a/b.
  fs::create_directory_symlink(outside_ / "b", root_ / "a" / "b");
  EXPECT_EQ(error_of(write_file_below(root_, "a/b/secret.txt", "replaced")), refusal("a/b"));
  EXPECT_EQ(error_of(write_file_below(root_, "a/b/new/x.txt", "x")), refusal("a/b"));
  EXPECT_EQ(error_of(read_file_below(root_, "a/b/secret.txt")), refusal("a/b"));
  EXPECT_EQ(error_of(list_below(root_, "a/b")), refusal("a/b"));
  EXPECT_EQ(error_of(remove_below(root_, "a/b/secret.txt")), refusal("a/b"));
  EXPECT_EQ(error_of(create_folders_below(root_, "a/b/c")), refusal("a/b"));
  EXPECT_EQ(read_file_text(outside_ / "b" / "secret.txt").value(), "outside");
  // Neither the write nor the folder creation left anything in the outside folder.
  EXPECT_FALSE(fs::exists(outside_ / "b" / "new"));
  EXPECT_FALSE(fs::exists(outside_ / "b" / "c"));
}

// A folder opened once and written below many times keeps every refusal of a walk from the root.
TEST_F(RootedFiles, BelowAnOpenedFolderLinksAreRefusedAsFromTheRoot) {
  // The opened folder's get() is where later writes start, and made is the path their refusals are
  // spelled from, as a/made/b shows.
  const auto opened = make_folders_below(root_, "a/made");
  ASSERT_TRUE(opened) << opened.error().text();
  const fs::path made = root_ / "a" / "made";
  EXPECT_TRUE(fs::is_directory(made));
  ASSERT_TRUE(write_file_below(opened->get(), made, "new/deep/file.json", "{}"));
  ASSERT_TRUE(write_file_below(opened->get(), made, "top.json", "[]"));
  EXPECT_EQ(read_file_text(made / "new" / "deep" / "file.json").value(), "{}");
  EXPECT_EQ(read_file_text(made / "top.json").value(), "[]");

  fs::create_directory_symlink(outside_ / "b", made / "b");
  fs::create_symlink(outside_ / "target.txt", made / "file.json");
  EXPECT_EQ(error_of(write_file_below(opened->get(), made, "b/secret.txt", "replaced")), refusal("a/made/b"));
  EXPECT_EQ(error_of(write_file_below(opened->get(), made, "file.json", "x")), refusal("a/made/file.json"));
  // '..' may not climb out of the opened folder, even though a/made's parent is still below the
  // root.
  EXPECT_TRUE(error_of(write_file_below(opened->get(), made, "../escape.txt", "x")).starts_with("io error: invalid path"));
  EXPECT_EQ(read_file_text(outside_ / "b" / "secret.txt").value(), "outside");
  EXPECT_EQ(read_file_text(outside_ / "target.txt").value(), "outside");
  EXPECT_FALSE(fs::exists(root_ / "a" / "escape.txt"));

  // A link where the folder itself should be is refused when it is opened.
  fs::create_directory_symlink(outside_, root_ / "a" / "linked");
  EXPECT_EQ(error_of(make_folders_below(root_, "a/linked")), refusal("a/linked"));
}

TEST_F(RootedFiles, ALinkInTheFilesPlaceIsNeitherWrittenThroughNorReadThrough) {
  fs::create_symlink(outside_ / "target.txt", root_ / "a" / "file.json");
  EXPECT_EQ(error_of(write_file_below(root_, "a/file.json", "x")), refusal("a/file.json"));
  EXPECT_EQ(error_of(read_file_below(root_, "a/file.json")), refusal("a/file.json"));
  // Removing it removes the link alone.
  ASSERT_TRUE(remove_below(root_, "a/file.json"));
  // symlink_status looks at the link entry itself, so this proves the link, and not only its
  // target, is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "a" / "file.json")));
  EXPECT_EQ(read_file_text(outside_ / "target.txt").value(), "outside");
}

TEST_F(RootedFiles, CreatesRenamesAndLooksWithoutReplacingOrFollowing) {
  ASSERT_TRUE(write_file_below(root_, "a/note.md", ""));
  ASSERT_TRUE(make_folder_below(root_, "a/folder"));
  // An existing folder is an error (EEXIST, 17), not a success.
  EXPECT_EQ(error_of(make_folder_below(root_, "a/folder")), "io error: File exists (os error 17)");
  // A rename never replaces what is at its destination.
  ASSERT_TRUE(rename_below(root_, "a/note.md", "a/b/moved.md"));
  EXPECT_TRUE(fs::exists(root_ / "a" / "b" / "moved.md"));
  ASSERT_TRUE(write_file_below(root_, "a/other.md", ""));
  EXPECT_EQ(error_of(rename_below(root_, "a/other.md", "a/b/moved.md")), "io error: File exists (os error 17)");
  // Unlike write_file_below, replace_file_below needs a regular file at the path and makes no
  // missing folder.
  EXPECT_EQ(error_of(replace_file_below(root_, "a/folder", "x")), "io error: Is a directory (os error 21)");
  EXPECT_EQ(error_of(replace_file_below(root_, "a/none/x.md", "x")), "io error: No such file or directory (os error 2)");
  ASSERT_TRUE(replace_file_below(root_, "a/b/moved.md", "text"));
  EXPECT_EQ(read_file_text(root_ / "a" / "b" / "moved.md").value(), "text");
  // A save replaces what it saves, and refuses alike what it must not write through.
  const auto opened = open_root_as_given(root_).value();
  // A save returns true both when it replaces a file and when it makes one.
  EXPECT_TRUE(save_file_below(opened, "a/b/moved.md", "saved").value());
  EXPECT_EQ(read_file_text(root_ / "a" / "b" / "moved.md").value(), "saved");
  EXPECT_TRUE(save_file_below(opened, "a/b/new.md", "new", 0600).value());
  EXPECT_EQ(read_file_text(root_ / "a" / "b" / "new.md").value(), "new");
  EXPECT_EQ(fs::status(root_ / "a" / "b" / "new.md").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(error_of(save_file_below(opened, "a/folder", "x")), "io error: Is a directory (os error 21)");
  EXPECT_EQ(error_of(save_file_below(opened, "a/none/x.md", "x")), "io error: No such file or directory (os error 2)");

  fs::create_symlink(outside_ / "target.txt", root_ / "a" / "link");
  // status_below does not follow the last component: the link's own status comes back.
  const auto link = status_below(root_, "a/link").value();
  ASSERT_TRUE(link);
  EXPECT_TRUE(S_ISLNK(link->st_mode));
  EXPECT_EQ(status_below(root_, "a/none/x").value(), std::nullopt);
  // An empty relative path gives the root's own status.
  EXPECT_TRUE(S_ISDIR(status_below(root_, "").value()->st_mode));

  // Every piece on the way is opened without following it.
  fs::create_directory_symlink(outside_ / "b", root_ / "a" / "out");
  EXPECT_EQ(error_of(make_folder_below(root_, "a/out/x")), refusal("a/out"));
  EXPECT_EQ(error_of(rename_below(root_, "a/other.md", "a/out/x.md")), refusal("a/out"));
  EXPECT_EQ(error_of(rename_below(root_, "a/out/secret.txt", "a/taken.txt")), refusal("a/out"));
  EXPECT_EQ(error_of(replace_file_below(root_, "a/out/secret.txt", "x")), refusal("a/out"));
  EXPECT_EQ(error_of(status_below(root_, "a/out/secret.txt")), refusal("a/out"));
  EXPECT_EQ(read_file_text(outside_ / "b" / "secret.txt").value(), "outside");
  // outside_/b still holds only secret.txt, so no make, rename or replace landed there.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_ / "b"), fs::directory_iterator()), 1);
}

// A write looks at its target once: that look decides both the refusal of a link and the mode
// the replacement keeps.
TEST_F(RootedFiles, AReplacementKeepsTheModeOfTheFileItReplaces) {
  // The umask can only be read by setting it, so it is set to 0 and restored at once. A new file's
  // mode is then 0666 less these bits, for example 0666 & ~022 = 0644.
  const mode_t umask_now = ::umask(0);
  ::umask(umask_now);
  const auto mode_of = [&](const fs::path& relative) {
    return static_cast<mode_t>(status_below(root_, relative).value().value().st_mode & 07777);
  };
  using Write = Status (*)(const fs::path&, const fs::path&, std::string_view, std::optional<mode_t>);
  const std::vector<std::pair<std::string, Write>> writes = {
      {"write_file_below", [](const fs::path& r, const fs::path& p, std::string_view c, std::optional<mode_t> m) {
         return write_file_below(r, p, c, m);
       }},
      {"replace_file_below", [](const fs::path& r, const fs::path& p, std::string_view c, std::optional<mode_t> m) {
         return replace_file_below(r, p, c, m);
       }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    const fs::path file = fs::path("a") / (name + ".txt");
    ASSERT_EQ(error_of(write(root_, file, "new", std::nullopt)), "ok");
    EXPECT_EQ(mode_of(file), 0666 & ~umask_now);
    ASSERT_EQ(::chmod((root_ / file).c_str(), 0640), 0);
    // With no mode given, this second write keeps the 0640 just set rather than taking the default
    // again.
    ASSERT_EQ(error_of(write(root_, file, "kept", std::nullopt)), "ok");
    EXPECT_EQ(mode_of(file), 0640);
    // A given mode wins over the replaced file's mode.
    ASSERT_EQ(error_of(write(root_, file, "given", 0604)), "ok");
    EXPECT_EQ(mode_of(file), 0604);
    EXPECT_EQ(read_file_below(root_, file).value().value_or("<missing>"), "given");
  }
  // A root not there yet: made by a write, nothing by a read.
  const fs::path later = dir_ / "later";
  // A missing root reads as an absent file and is left unmade.
  EXPECT_EQ(read_file_below(later, "x.txt").value(), std::nullopt);
  EXPECT_FALSE(fs::exists(later));
  ASSERT_EQ(error_of(write_file_below(later, fs::path("n") / "x.txt", "x")), "ok");
  EXPECT_EQ(read_file_below(later, fs::path("n") / "x.txt").value().value_or("<missing>"), "x");
}

// Whichever way a write chooses its mode (given, or taken from the file it replaces, now or at a
// staged file's flush), a set-id or sticky bit never comes along: the written file would be the
// user's own program running with the user's ids.
TEST_F(RootedFiles, AWrittenFileKeepsOnlyPermissionBits) {
  const auto mode_of = [&](const fs::path& relative) {
    return static_cast<mode_t>(status_below(root_, relative).value().value().st_mode & 07777);
  };
  // Each writes "new" at the path, given the mode the file there has.
  const struct {
    const char* name;
    std::function<Status(const fs::path& relative, mode_t planted)> write;
  } writes[] = {
      {"given", [&](const fs::path& relative, mode_t planted) { return write_file_below(root_, relative, "new", planted); }},
      {"replaced", [&](const fs::path& relative, mode_t) { return write_file_below(root_, relative, "new"); }},
      {"replaced in place", [&](const fs::path& relative, mode_t) { return replace_file_below(root_, relative, "new"); }},
      {"staged",
       [&](const fs::path& relative, mode_t) -> Status {
         FlushBatch batch;
         // A staged write reaches the file only at flush, which is where its mode is chosen.
         TRY_STATUS(batch.stage(root_ / relative, "new"));
         return batch.flush();
       }},
  };
  for (const auto& [name, write] : writes) {
    // The planted modes mix set-user-id (04000), set-group-id (02000) and sticky (01000) bits with
    // plain ones.
    for (const mode_t planted : {04755, 06755, 01644, 0755, 0640, 0600}) {
      SCOPED_TRACE(fmt::format("{}, planted as {:04o}", name, planted));
      const fs::path file = fs::path("a") / fmt::format("{}-{:o}.sh", name, planted);
      ASSERT_EQ(error_of(write_file_below(root_, file, "old")), "ok");
      ASSERT_EQ(::chmod((root_ / file).c_str(), planted), 0);
      // The kernel drops a set-group-id bit from a file whose group is not the user's.
      const mode_t kept = mode_of(file);
      ASSERT_EQ(error_of(write(file, planted)), "ok");
      // Masking with 0777 removes all three special bits: for 06755, 'given' expects 0755, and the
      // replacing writes expect the kept mode masked the same way.
      EXPECT_EQ(mode_of(file), (std::string_view(name) == "given" ? planted : kept) & 0777);
      EXPECT_EQ(read_file_below(root_, file).value().value_or("<missing>"), "new");
    }
  }
}

TEST_F(RootedFiles, RemovingAFolderRemovesTheLinksInItButNothingTheyPointAt) {
  fs::create_directory_symlink(outside_, root_ / "a" / "b" / "to-outside");
  fs::create_symlink(outside_ / "target.txt", root_ / "a" / "b" / "to-file");
  std::ofstream(root_ / "a" / "b" / "own.txt") << "mine";
  // The two links are removed as entries, while the outside folder and file they point at stay
  // whole, so the removal does not descend through to-outside.
  ASSERT_TRUE(remove_below(root_, "a"));
  EXPECT_FALSE(fs::exists(root_ / "a"));
  EXPECT_EQ(read_file_text(outside_ / "target.txt").value(), "outside");
  EXPECT_EQ(read_file_text(outside_ / "b" / "secret.txt").value(), "outside");
}

// A walk holds each folder open: it lists the folder (more than once when it cleans up after
// the listing) and opens the sub-folders through it, never a link.
TEST_F(RootedFiles, AnOpenFolderIsListedWholeEachTimeAndOnlyItsRealFoldersOpen) {
  fs::create_directory_symlink(outside_ / "b", root_ / "a" / "out");
  std::ofstream(root_ / "a" / "file.md") << "file";
  const auto names = [](const std::vector<RootedEntry>& entries) {
    std::set<std::string> found;
    for (const auto& entry : entries) found.insert(entry.name);
    return found;
  };
  const auto root = open_root_folder(root_).value();
  // A sub-folder is opened through its parent's handle from get(), not by a path from the root.
  const auto a = open_sub_folder(root.get(), "a").value();
  ASSERT_TRUE(a);
  const std::set<std::string> all = {"b", "out", "file.md"};
  EXPECT_EQ(names(list_open_folder(a->get()).value()), all);
  // Listing the same open folder a second time still gives every name, including the link and the
  // file that do not open as folders.
  EXPECT_EQ(names(list_open_folder(a->get()).value()), all);
  // A link to a folder, a file and a missing name each open as an empty optional, not an error.
  for (const char* no_folder : {"out", "file.md", "missing"}) {
    EXPECT_EQ(open_sub_folder(a->get(), no_folder).value(), std::nullopt) << no_folder;
  }
  EXPECT_TRUE(open_sub_folder(a->get(), "b").value());
}

}  // namespace
}  // namespace tessak
